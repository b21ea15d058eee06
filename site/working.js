// The working beside the screen: the circuit drawn and the solution step
// by step for the load factor the student picks, once the program has
// computed results. threephase-report's own code makes both; the program
// hands them over with its downloads, and this script takes its parts out
// of them before the page offers the rest.
(() => {
  "use strict";

  const page = window.Module && window.Module.page;
  const panel = document.getElementById("working");
  if (!page || !panel) return;

  const style = document.createElement("style");
  const heading = document.createElement("h2");
  heading.textContent = "Ход решения";
  const label = document.createElement("label");
  label.textContent = "Коэффициент загрузки β: ";
  const picker = document.createElement("select");
  picker.id = "working-beta";
  label.appendChild(picker);
  const schematic = document.createElement("figure");
  schematic.className = "schematic";
  const steps = document.createElement("div");
  steps.className = "steps";
  panel.replaceChildren(style, heading, schematic, label, steps);

  // The panel on the page's dark ground: the drawing and the formulas on
  // paper white, as they print.
  const PANEL = `
#working { max-width: 60em; margin: 0 auto; padding: 0 12px 24px; }
#working > h2 { font-size: 1rem; color: #fff; }
#working label { color: #fff; }
#working .schematic, #working .steps { background: #fff; color: #000; padding: 8px 12px; margin: 8px 0; }
#working .schematic svg { display: block; width: 100%; height: auto; }
#working .working math { font-size: 1.1rem; }
#working .working .note { font-size: 0.85rem; }
`;
  style.textContent = PANEL;

  const parts = new Map(); // β as the report names it -> the steps as HTML
  const text = (bytes) => new TextDecoder().decode(bytes);

  function show() {
    steps.innerHTML = parts.get(picker.value) || "";
  }
  picker.addEventListener("change", show);

  function addPart(beta, html) {
    parts.set(beta, html);
    const option = document.createElement("option");
    option.value = beta;
    option.textContent = beta;
    picker.appendChild(option);
    // β = 1 to begin with, as the report's --working has it.
    if (beta === "1") picker.value = beta;
    show();
    panel.hidden = false;
  }

  const offer = page.offerDownload;
  page.offerDownload = (name, mime, bytes) => {
    const part = /^working-beta-(.+)\.html$/.exec(name);
    if (part) return addPart(part[1], text(bytes));
    if (name === "working.css") {
      style.textContent = PANEL + text(bytes);
      return undefined;
    }
    // The circuit drawn is a download as well.
    if (name === "circuit.svg") schematic.innerHTML = text(bytes).replace(/^<\?xml[^>]*>\s*/, "");
    return offer(name, mime, bytes);
  };

  const withdraw = page.withdrawDownloads;
  page.withdrawDownloads = () => {
    parts.clear();
    picker.replaceChildren();
    schematic.replaceChildren();
    steps.replaceChildren();
    panel.hidden = true;
    return withdraw();
  };
})();
