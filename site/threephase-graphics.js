// The results beside the screen: the report's own pictures to look at,
// one file with everything, the printable report in a tab and on the
// printer. The files come from the program (shell/web_downloads.cpp)
// through the page's offerDownload.
"use strict";

window.ThreephaseGraphics = (function () {
  // -------------------------------------------------------------------------
  // A ZIP archive of stored (uncompressed) entries: what every unzip tool
  // reads, and small enough to write here.

  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // `files`: [name, Uint8Array] in order; names in UTF-8, as flag bit 11
  // tells; the time of `when` in the local time, as a ZIP keeps it.
  function storedZip(files, when) {
    const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
    const date = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
    const utf8 = new TextEncoder();
    const parts = [];
    const directory = [];
    let offset = 0;
    const header = (size, fill) => {
      const bytes = new Uint8Array(size);
      fill(new DataView(bytes.buffer));
      return bytes;
    };
    // The fields a local header and its directory entry share, from
    // "version needed" on.
    const common = (v, at, name, crc, size) => {
      v.setUint16(at, 10, true);
      v.setUint16(at + 2, 0x0800, true);
      v.setUint16(at + 4, 0, true);  // stored
      v.setUint16(at + 6, time, true);
      v.setUint16(at + 8, date, true);
      v.setUint32(at + 10, crc, true);
      v.setUint32(at + 14, size, true);
      v.setUint32(at + 18, size, true);
      v.setUint16(at + 22, name.length, true);
    };
    for (const [fileName, data] of files) {
      const name = utf8.encode(fileName);
      const crc = crc32(data);
      const local = header(30, (v) => {
        v.setUint32(0, 0x04034b50, true);
        common(v, 4, name, crc, data.length);
      });
      const at = offset;
      directory.push(header(46, (v) => {
        v.setUint32(0, 0x02014b50, true);
        v.setUint16(4, 0x0314, true);  // made on Unix, so that the modes below count
        common(v, 6, name, crc, data.length);
        v.setUint32(38, 0o100644 << 16, true);
        v.setUint32(42, at, true);
      }), name);
      parts.push(local, name, data);
      offset += local.length + name.length + data.length;
    }
    const size = directory.reduce((sum, part) => sum + part.length, 0);
    const end = header(22, (v) => {
      v.setUint32(0, 0x06054b50, true);
      v.setUint16(8, files.length, true);
      v.setUint16(10, files.length, true);
      v.setUint32(12, size, true);
      v.setUint32(16, offset, true);
    });
    return new Blob([...parts, ...directory, end], { type: "application/zip" });
  }

  // -------------------------------------------------------------------------
  // The files of one result, grouped as the report groups them.

  const REPORT = "threephase-report.html";
  const ARCHIVE = "threephase";
  const groupOf = (name) =>
    name === REPORT ? "report" :
    name.startsWith("curves-") ? "curves" :
    name.startsWith("vectors-") ? "vectors" : "tables";
  // "vectors-voltages-beta-0.5.svg": ["voltages", "0.5"].
  const diagramOf = (name) => /^vectors-(voltages|currents)-beta-(.+)\.svg$/.exec(name);

  function create({ refit }) {
    const section = document.getElementById("report");
    const bar = document.getElementById("report-bar");
    const toggle = document.getElementById("show-pictures");
    const pictures = document.getElementById("pictures");
    const zipButton = document.getElementById("zip");
    const printable = document.getElementById("printable");
    const betas = document.getElementById("betas");
    const printReport = document.getElementById("print-report");
    const printNote = printReport.innerHTML;
    const lists = {};
    for (const group of ["tables", "curves", "vectors", "report"]) {
      lists[group] = document.getElementById(`files-${group}`);
    }
    const images = {
      "curves-voltages": document.getElementById("curves-voltages"),
      "curves-currents": document.getElementById("curves-currents"),
      voltages: document.getElementById("vectors-voltages"),
      currents: document.getElementById("vectors-currents"),
    };

    // name -> { url, bytes } of the files offered now, in their order.
    let files = new Map();
    // The load factor the student chose last (the balanced load at first),
    // and the one whose diagrams are shown.
    let chosenBeta = "1";
    let shownBeta = null;

    function showDiagram(kind) {
      const file = files.get(`vectors-${kind}-beta-${shownBeta}.svg`);
      if (file) images[kind].src = file.url;
      else images[kind].removeAttribute("src");
      images[kind].alt = (kind === "voltages" ? "Топографическая диаграмма напряжений" :
        "Векторная диаграмма токов") + `, β = ${shownBeta}`;
    }

    function showBeta(beta) {
      shownBeta = beta;
      for (const button of betas.querySelectorAll("button")) {
        button.setAttribute("aria-pressed", String(button.dataset.beta === beta));
      }
      showDiagram("voltages");
      showDiagram("currents");
    }

    function addBeta(beta) {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.beta = beta;
      button.textContent = beta;
      button.setAttribute("aria-pressed", "false");
      button.addEventListener("click", () => {
        chosenBeta = beta;
        showBeta(beta);
      });
      betas.appendChild(button);
      if (beta === chosenBeta || shownBeta === null) showBeta(beta);
    }

    // The report into the page itself, for the print style sheet: its
    // sections, and its styles for print alone, as the report is laid out
    // on paper.
    function placeForPrint(html) {
      const doc = new DOMParser().parseFromString(html, "text/html");
      const style = document.createElement("style");
      style.media = "print";
      style.textContent = [...doc.querySelectorAll("style")].map((s) => s.textContent).join("\n");
      printReport.textContent = "";
      printReport.append(style, ...doc.body.childNodes);
    }

    function offer(name, mime, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: mime }));
      files.set(name, { url, bytes });
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      link.textContent = name;
      lists[groupOf(name)].appendChild(link);
      const curve = images[name.replace(/\.svg$/, "")];
      if (curve) curve.src = url;
      const diagram = diagramOf(name);
      if (diagram && diagram[1] === "voltages") addBeta(diagram[2]);
      if (diagram && diagram[2] === shownBeta) showDiagram(diagram[1]);
      if (name === REPORT) {
        printable.href = url;
        placeForPrint(new TextDecoder().decode(bytes));
      }
      if (section.hidden) {
        section.hidden = false;
        refit();
      }
    }

    function withdraw() {
      for (const file of files.values()) URL.revokeObjectURL(file.url);
      files = new Map();
      for (const list of Object.values(lists)) list.textContent = "";
      for (const image of Object.values(images)) image.removeAttribute("src");
      betas.textContent = "";
      shownBeta = null;
      printable.removeAttribute("href");
      printReport.innerHTML = printNote;
      if (!section.hidden) {
        section.hidden = true;
        refit();
      }
    }

    toggle.addEventListener("click", () => {
      const open = pictures.hidden;
      pictures.hidden = !open;
      toggle.setAttribute("aria-expanded", String(open));
      if (open) pictures.scrollIntoView({ block: "start" });
      else window.scrollTo(0, 0);
    });

    zipButton.addEventListener("click", () => {
      const entries = [...files].map(([name, file]) => [`${ARCHIVE}/${name}`, file.bytes]);
      const url = URL.createObjectURL(storedZip(entries, new Date()));
      const link = document.createElement("a");
      link.href = url;
      link.download = `${ARCHIVE}.zip`;
      document.body.appendChild(link);
      link.click();
      link.remove();
      // Long enough for the browser to have taken the file.
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    });

    return {
      offer,
      withdraw,
      // The room the bar takes under the screen, while it is there.
      barHeight: () => (section.hidden ? 0 : bar.offsetHeight),
    };
  }

  return { create, storedZip, crc32 };
})();
