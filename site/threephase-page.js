// The page's side of the web edition: the 80 x 25 grid painted from the
// program's display memory, the keyboard, the beep, the exit and the
// downloads. The program calls in through Module.page
// (platform/browser/browser.cpp).
"use strict";

(function () {
  const COLUMNS = 80;
  const ROWS = 25;
  const CELLS = COLUMNS * ROWS;

  const screen = document.getElementById("screen");
  const cursor = document.getElementById("cursor");

  // ---------------------------------------------------------------------
  // Box drawing and blocks as masks: arms up, right, down, left, each
  // 0 none, 1 single, 2 double, in a cell 8 units wide and 16 high.

  const ARMS = {
    "│": [1, 0, 1, 0], "┤": [1, 0, 1, 1], "╡": [1, 0, 1, 2], "╢": [2, 0, 2, 1],
    "╖": [0, 0, 2, 1], "╕": [0, 0, 1, 2], "╣": [2, 0, 2, 2], "║": [2, 0, 2, 0],
    "╗": [0, 0, 2, 2], "╝": [2, 0, 0, 2], "╜": [2, 0, 0, 1], "╛": [1, 0, 0, 2],
    "┐": [0, 0, 1, 1], "└": [1, 1, 0, 0], "┴": [1, 1, 0, 1], "┬": [0, 1, 1, 1],
    "├": [1, 1, 1, 0], "─": [0, 1, 0, 1], "┼": [1, 1, 1, 1], "╞": [1, 2, 1, 0],
    "╟": [2, 1, 2, 0], "╚": [2, 2, 0, 0], "╔": [0, 2, 2, 0], "╩": [2, 2, 0, 2],
    "╦": [0, 2, 2, 2], "╠": [2, 2, 2, 0], "═": [0, 2, 0, 2], "╬": [2, 2, 2, 2],
    "╧": [1, 2, 0, 2], "╨": [2, 1, 0, 1], "╤": [0, 2, 1, 2], "╥": [0, 1, 2, 1],
    "╙": [2, 1, 0, 0], "╘": [1, 2, 0, 0], "╒": [0, 2, 1, 0], "╓": [0, 1, 2, 0],
    "╫": [2, 1, 2, 1], "╪": [1, 2, 1, 2], "┘": [1, 0, 0, 1], "┌": [0, 1, 1, 0],
  };
  const BLOCKS = {
    "█": [[0, 0, 8, 16]], "▄": [[0, 8, 8, 16]], "▌": [[0, 0, 4, 16]],
    "▐": [[4, 0, 8, 16]], "▀": [[0, 0, 8, 8]],
  };
  const SHADES = { "░": 0.25, "▒": 0.5, "▓": 0.75 };

  const HALF = 0.5;  // half a line's thickness
  const GAP = 1.5;   // a double line's lines from the middle

  // How far past the middle a line of an arm runs: to the near line of a
  // crossing double, to a single one, or round the far line of a corner.
  function reach(offset, near, far) {
    if (offset === 0) {
      if (near === 2 && far === 2) return -GAP + HALF;
      if (near === 2 || far === 2) return GAP + HALF;
      return HALF;
    }
    if (near === 2) return -GAP + HALF;
    if (near === 1) return HALF;
    if (far === 2) return GAP + HALF;
    return HALF;
  }

  // Rectangles [x1, y1, x2, y2] of the lines of one box character.
  function boxRects([up, right, down, left]) {
    const rects = [];
    const offsets = (style) => (style === 1 ? [0] : [-GAP, GAP]);
    for (const [style, toward] of [[left, -1], [right, 1]]) {
      if (!style) continue;
      for (const o of offsets(style)) {
        const [near, far] = o < 0 ? [up, down] : o > 0 ? [down, up] : [up, down];
        const r = reach(o, near, far);
        const y = 8 + o;
        rects.push(toward < 0 ? [0, y - HALF, 4 + r, y + HALF] : [4 - r, y - HALF, 8, y + HALF]);
      }
    }
    for (const [style, toward] of [[up, -1], [down, 1]]) {
      if (!style) continue;
      for (const o of offsets(style)) {
        const [near, far] = o < 0 ? [left, right] : o > 0 ? [right, left] : [left, right];
        const r = reach(o, near, far);
        const x = 4 + o;
        rects.push(toward < 0 ? [x - HALF, 0, x + HALF, 8 + r] : [x - HALF, 8 - r, x + HALF, 16]);
      }
    }
    return rects;
  }

  // A mask of `size` device pixels across, its rectangles snapped to whole
  // pixels, each line at least one pixel thick: sharp at any size, and
  // lines that meet in units meet in pixels. Where a CSS pixel is a device
  // pixel, it is made of plain gradient layers: an SVG image is a document
  // of its own to the browser, and the first screen's dozen of them cost
  // more to start than all its cells. Elsewhere the layers' edges would
  // fall between device pixels, and an SVG image keeps them sharp.
  function glyphMask(rects, opacity, size) {
    const scale = size / 8;
    const snapped = rects.map(([x1, y1, x2, y2]) => {
      const snap = (a, b) => {
        const p = Math.round(a * scale);
        return [p, Math.max(p + 1, Math.round(b * scale))];
      };
      return [...snap(x1, x2), ...snap(y1, y2)];
    });
    if ((window.devicePixelRatio || 1) === 1) {
      const ink = opacity === 1 ? "#000" : `rgba(0, 0, 0, ${opacity})`;
      return snapped.map(([px1, px2, py1, py2]) =>
        `linear-gradient(${ink} 0 0) ${px1}px ${py1}px / ${px2 - px1}px ${py2 - py1}px no-repeat`
      ).join(", ");
    }
    const path = snapped.map(([px1, px2, py1, py2]) => `M${px1} ${py1}H${px2}V${py2}H${px1}Z`).join("");
    const svg = "<svg xmlns='http://www.w3.org/2000/svg' " +
      `viewBox='0 0 ${size} ${2 * size}' preserveAspectRatio='none' shape-rendering='crispEdges'>` +
      `<path fill-opacity='${opacity}' d='${path}'/></svg>`;
    return `url("data:image/svg+xml,${encodeURIComponent(svg)}") 0 0 / 100% 100% no-repeat`;
  }



  // Glyph class of each drawn character; the masks are made anew for each
  // cell size.
  const drawnClass = new Map();
  const glyphs = [];
  const glyphStyle = document.createElement("style");
  document.head.appendChild(glyphStyle);
  for (const [ch, arms] of Object.entries(ARMS)) glyphs.push([ch, boxRects(arms), 1]);
  for (const [ch, rects] of Object.entries(BLOCKS)) glyphs.push([ch, rects, 1]);
  for (const [ch, o] of Object.entries(SHADES)) glyphs.push([ch, [[0, 0, 8, 16]], o]);
  for (const [ch] of glyphs) drawnClass.set(ch, "g g" + ch.codePointAt(0).toString(16));
  let glyphsMade = "";
  function makeGlyphs(size) {
    // Made anew also when only the pixel ratio changes: the kind of mask
    // depends on it.
    const made = `${size}@${window.devicePixelRatio || 1}`;
    if (made === glyphsMade) return;
    glyphsMade = made;
    glyphStyle.textContent = glyphs.map(([ch, rects, opacity]) =>
      `#screen > span.g${ch.codePointAt(0).toString(16)} { --glyph: ${glyphMask(rects, opacity, size)}; }`
    ).join("\n");
  }

  // ---------------------------------------------------------------------
  // The grid. `painted` is what the cells show; a presented screen is
  // painted at the next frame, and only the cells that differ are touched.

  // Built while the screen is out of the layout (the page shows its
  // loading state until the first screen), so that nothing lays out two
  // thousand cells before they show anything.
  const spans = [];
  const grid = document.createDocumentFragment();
  for (let i = 0; i < CELLS; ++i) {
    const span = document.createElement("span");
    span.className = "f7 b0";
    span.textContent = " ";
    grid.appendChild(span);
    spans.push(span);
  }
  screen.appendChild(grid);
  let charset = null;
  const painted = new Uint16Array(CELLS).fill(0x0720);
  const pending = new Uint16Array(CELLS).fill(0x0720);
  const pendingCursor = { row: 1, col: 1, visible: false };
  let frameRequested = false;
  let waitsSeen = 0;
  let firstScreenMarked = false;

  function paintCell(i, cell) {
    const ch = String.fromCodePoint(charset[cell & 0xff]);
    const attr = cell >> 8;
    let cls = `f${attr & 15} b${(attr >> 4) & 7}`;
    if (attr & 0x80) cls += " k";
    const drawn = drawnClass.get(ch);
    if (drawn) cls += " " + drawn;
    const span = spans[i];
    if (span.className !== cls) span.className = cls;
    if (span.textContent !== ch) span.textContent = ch;
  }

  function paint() {
    frameRequested = false;
    for (let i = 0; i < CELLS; ++i) {
      if (pending[i] === painted[i]) continue;
      paintCell(i, pending[i]);
      painted[i] = pending[i];
    }
    const c = pendingCursor;
    const shown = c.visible && c.row >= 1 && c.row <= ROWS && c.col >= 1 && c.col <= COLUMNS;
    if (cursor.hidden === shown) cursor.hidden = !shown;
    if (shown) {
      const i = (c.row - 1) * COLUMNS + (c.col - 1);
      // Under the cell's last scan lines, in its foreground colour.
      cursor.style.gridArea = "auto";
      cursor.style.left = `calc(${c.col - 1} * var(--cw))`;
      cursor.style.top = `calc(${c.row - 1} * 2 * var(--cw) + 1.6 * var(--cw))`;
      cursor.style.setProperty("--cursor", getComputedStyle(spans[i]).getPropertyValue("--fg"));
    }
    if (document.body.classList.contains("starting")) revealScreen();
    if (!firstScreenMarked && waitsSeen > 0) {
      firstScreenMarked = true;
      performance.mark("threephase-first-screen");
    }
  }

  function requestPaint() {
    if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(paint);
    }
  }

  // ---------------------------------------------------------------------
  // The results beside the screen, once the program has computed them
  // (threephase-graphics.js).

  const graphics = window.ThreephaseGraphics.create({ refit: () => layout() });

  // ---------------------------------------------------------------------
  // Size: the largest whole number of device pixels per cell column that
  // lets the 80 x 25 screen (cells twice as high as wide) fit the window.

  const touchKeys = document.getElementById("touch-keys");
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const keysHeight = touchKeys.offsetHeight + graphics.barHeight();
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight - keysHeight;
    const device = Math.max(2, Math.floor(Math.min(width / COLUMNS, height / (2 * ROWS)) * ratio));
    const cw = device / ratio;
    makeGlyphs(device);
    document.documentElement.style.setProperty("--cw", `${cw}px`);
  }
  window.addEventListener("resize", layout);
  // The buttons come and go with a touch screen, and take room.
  onMediaChange("(pointer: coarse)", layout);
  layout();

  // ---------------------------------------------------------------------
  // Keys. The page takes what the program can use (F1, F5 and F10 among
  // them, so that the browser shows no help, does not reload and opens no
  // menu); keys with Ctrl, Alt or Meta stay the browser's.

  const NAMED = new Set([
    "Enter", "Escape", "Backspace", "Tab", "ArrowUp", "ArrowDown", "ArrowLeft",
    "ArrowRight", "PageUp", "PageDown", "Home", "End", "Insert", "Delete",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
  ]);
  const keys = [];
  let wake = null;
  let running = true;

  function queueKey(name, code, shift) {
    keys.push((shift ? "S" : "-") + code + "\t" + name);
    if (wake) wake();
  }

  document.addEventListener("keydown", (e) => {
    if (e.isComposing) return;
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return;
    // Also after the exit: F1 must not open the browser's help there either.
    if (/^F([1-9]|10)$/.test(e.key)) e.preventDefault();
    if (!running) return;
    const single = [...e.key].length === 1;
    const keypad = e.code.startsWith("Numpad");
    if (!single && !NAMED.has(e.key) && !keypad) return;
    const onControl = e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement;
    if (onControl && (e.key === "Enter" || e.key === " ")) return;
    e.preventDefault();
    queueKey(e.key, e.code, e.shiftKey);
  });

  for (const button of touchKeys.querySelectorAll("button")) {
    // The screen keeps the focus, so that a keyboard goes on working.
    button.addEventListener("mousedown", (e) => e.preventDefault());
    button.addEventListener("click", () => {
      if (running) queueKey(button.dataset.key, "", false);
    });
  }

  // The first screen in place of the loading state.
  function revealScreen() {
    document.body.classList.remove("starting");
    document.getElementById("loading").hidden = true;
    screen.focus({ preventScroll: true });
    keepForOffline();
  }

  // ---------------------------------------------------------------------
  // The beep: a short tone of the PC speaker's pitch.

  let audio = null;
  function beep() {
    page.beeps += 1;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) audio = new Context();
    if (audio.state === "suspended") audio.resume();
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    gain.gain.value = 0.08;
    tone.connect(gain).connect(audio.destination);
    const now = audio.currentTime;
    tone.start(now);
    tone.stop(now + 0.2);
  }

  // ---------------------------------------------------------------------
  // The end: the exit screen stays, with a button to start again.

  const ended = document.getElementById("ended");
  const failure = document.getElementById("failure");
  const restart = document.getElementById("restart");

  function end(reason) {
    running = false;
    keys.length = 0;
    failure.textContent = reason;
    failure.hidden = !reason;
    ended.hidden = false;
    restart.focus({ preventScroll: true });
    return new Promise((resolve) => {
      restart.onclick = () => {
        restart.onclick = null;
        ended.hidden = true;
        running = true;
        screen.focus({ preventScroll: true });
        resolve();
      };
    });
  }

  // ---------------------------------------------------------------------

  const page = {
    beeps: 0,
    setCharset(unicode) {
      charset = Uint32Array.from(unicode);
    },
    present(cells, row, col, visible) {
      pending.set(cells);
      pendingCursor.row = row;
      pendingCursor.col = col;
      pendingCursor.visible = visible !== 0;
      requestPaint();
    },
    // The next key as Shift (S or -), the physical key, a tab and the
    // browser's name of the key; or null.
    takeKey() {
      return keys.length > 0 ? keys.shift() : null;
    },
    // Resolves when a key is there, or after timeoutMs when that is not
    // negative. No timer runs while the program waits for a key.
    waitKey(timeoutMs) {
      waitsSeen += 1;
      if (keys.length > 0 || timeoutMs === 0) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (timeoutMs > 0) timer = setTimeout(wake, timeoutMs);
      });
    },
    beep,
    ended: end,
    offerDownload: graphics.offer,
    withdrawDownloads: graphics.withdraw,
  };

  // ---------------------------------------------------------------------
  // Starting the program, and saying why it cannot start.

  // An event listener on a media query; older browsers have only
  // addListener.
  function onMediaChange(query, listener) {
    const list = window.matchMedia ? window.matchMedia(query) : null;
    if (!list) return;
    if (list.addEventListener) list.addEventListener("change", listener);
    else if (list.addListener) list.addListener(listener);
  }

  function cannotLoad(file, error) {
    const status = error && error.status;
    window.threephaseFailed("load", `файл ${file} не получен` +
      (status ? ` (ответ сервера ${status})` : error instanceof WebAssembly.CompileError ?
        " целиком: он повреждён" : ""));
  }

  // The .wasm the page's head has begun to fetch and compile.
  function instantiateWasm(imports, receive) {
    window.threephaseWasm
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)),
            (error) => cannotLoad("threephase.wasm", error));
    return {};
  }

  // Once the program shows its first screen, a service worker keeps the
  // page's files for opening without a network and for installing it as
  // an app; a page opened from the disk has no use for one.
  function keepForOffline() {
    if (location.protocol === "file:" || !navigator.serviceWorker) return;
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  }

  // Opened from the disk, a page may load scripts but fetch no file, so
  // there it takes the one that carries the .wasm inside.
  function startProgram() {
    if (typeof WebAssembly !== "object") {
      window.threephaseFailed("browser", "no WebAssembly");
      return;
    }
    const disk = location.protocol === "file:";
    window.Module = {
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      // Nothing of the program is left to start again: the page loads anew.
      onAbort: (what) => {
        console.error(what);
        if (document.body.classList.contains("starting")) {
          cannotLoad(program.src.split("/").pop(), null);
          return;
        }
        end("Программа остановилась из-за внутренней ошибки. Нажмите «Начать заново»: " +
            "страница загрузится снова, введённые данные придётся ввести ещё раз.")
          .then(() => location.reload());
      },
    };
    if (window.threephaseWasm) window.Module.instantiateWasm = instantiateWasm;
    const program = document.createElement("script");
    program.src = disk ? "threephase-file.js" : "threephase.js";
    program.onerror = () => cannotLoad(program.src.split("/").pop());
    document.body.appendChild(program);
  }

  startProgram();
})();
