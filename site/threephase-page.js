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
  // Box drawing and blocks as masks (threephase-cells.js has their shapes),
  // in a cell 8 units wide and 16 high, repeated along a run of them.

  const { ARMS, BLOCKS, SHADES, glyphClass, rowMarkup } = window.ThreephaseCells;

  const HALF = 0.5;  // half a line's thickness
  const GAP = 1.5;   // a double line's lines from the middle

  // How far past the middle a line of an arm runs: to the near line of a
  // crossing double, to a single one, or round the far line of a corner.
  // A single line that goes on past the double (╫, ╪) runs through it, as a
  // font draws it.
  function reach(offset, near, far, through) {
    if (offset === 0) {
      if (near === 2 && far === 2) return through ? HALF : -GAP + HALF;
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
        const r = reach(o, near, far, left === right);
        const y = 8 + o;
        rects.push(toward < 0 ? [0, y - HALF, 4 + r, y + HALF] : [4 - r, y - HALF, 8, y + HALF]);
      }
    }
    for (const [style, toward] of [[up, -1], [down, 1]]) {
      if (!style) continue;
      for (const o of offsets(style)) {
        const [near, far] = o < 0 ? [left, right] : o > 0 ? [right, left] : [left, right];
        const r = reach(o, near, far, up === down);
        const x = 4 + o;
        rects.push(toward < 0 ? [x - HALF, 0, x + HALF, 8 + r] : [x - HALF, 8 - r, x + HALF, 16]);
      }
    }
    return rects;
  }

  // A mask of one cell, `size` device pixels across, repeated along the
  // run: its rectangles snapped to whole pixels, each line at least one
  // pixel thick, so that it is sharp at any size and lines that meet in
  // units meet in pixels. Where a CSS pixel is a device pixel, it is made
  // of plain gradient layers, one for each rectangle: an SVG image is a
  // document of its own to the browser, and a dozen of them cost more to
  // start than the whole screen. Elsewhere the layers' edges would fall
  // between device pixels, and an SVG image keeps them sharp.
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
        `linear-gradient(90deg, transparent ${px1}px, ${ink} ${px1}px ${px2}px, transparent ${px2}px) ` +
        `0 ${py1}px / ${size}px ${py2 - py1}px repeat-x`
      ).join(", ");
    }
    const path = snapped.map(([px1, px2, py1, py2]) => `M${px1} ${py1}H${px2}V${py2}H${px1}Z`).join("");
    const svg = "<svg xmlns='http://www.w3.org/2000/svg' " +
      `viewBox='0 0 ${size} ${2 * size}' preserveAspectRatio='none' shape-rendering='crispEdges'>` +
      `<path fill-opacity='${opacity}' d='${path}'/></svg>`;
    return `url("data:image/svg+xml,${encodeURIComponent(svg)}") 0 0 / var(--cw) 100% repeat-x`;
  }

  // The masks are made anew for each cell size.
  const glyphs = [];
  const glyphStyle = document.createElement("style");
  document.head.appendChild(glyphStyle);
  for (const [ch, arms] of Object.entries(ARMS)) glyphs.push([ch, boxRects(arms), 1]);
  for (const [ch, rects] of Object.entries(BLOCKS)) glyphs.push([ch, rects, 1]);
  for (const [ch, o] of Object.entries(SHADES)) glyphs.push([ch, [[0, 0, 8, 16]], o]);
  let glyphsMade = "";
  function makeGlyphs(size) {
    // Made anew also when only the pixel ratio changes: the kind of mask
    // depends on it.
    const made = `${size}@${window.devicePixelRatio || 1}`;
    if (made === glyphsMade) return;
    glyphsMade = made;
    glyphStyle.textContent = glyphs.map(([ch, rects, opacity]) =>
      `#screen span.${glyphClass(ch)} { --glyph: ${glyphMask(rects, opacity, size)}; }`
    ).join("\n");
  }

  // ---------------------------------------------------------------------
  // The screen: 25 rows, each a few spans of text (threephase-cells.js).
  // `painted` is what the rows show; a presented screen is painted at the
  // next frame, and only the rows that differ are written anew.

  // The build writes the program's first screen into index.html, shown at
  // the first paint; its cells come with it, so that the program's own
  // first frame, the same, changes nothing.
  const painted = new Uint16Array(CELLS).fill(0x0720);
  const first = screen.dataset.cells;
  if (first) {
    const bytes = atob(first);
    for (let i = 0; i < CELLS; ++i) painted[i] = bytes.charCodeAt(2 * i) | (bytes.charCodeAt(2 * i + 1) << 8);
  }
  const rows = [...screen.children].filter((e) => e !== cursor);
  const BLANKS = new Array(256).fill(" ");
  while (rows.length < ROWS) {
    const row = document.createElement("div");
    row.innerHTML = rowMarkup(painted, rows.length * COLUMNS, BLANKS);
    // Screen readers get the text copy of threephase-access.js instead.
    row.setAttribute("aria-hidden", "true");
    screen.insertBefore(row, cursor);
    rows.push(row);
  }
  let chars = null;
  const pending = Uint16Array.from(painted);
  const pendingCursor = { row: 1, col: 1, visible: false };
  let frameRequested = false;
  let waitsSeen = 0;
  let firstScreenMarked = false;
  // The program waits for a key; what is painted then is a screen to read.
  let waiting = false;
  const settledListeners = [];
  const endedListeners = [];
  function settled() {
    for (const listener of settledListeners) listener();
  }

  // A text screen blinks all at once: every blinking cell, and the cursor,
  // keeps the phase of one clock, however late it began.
  function inPhase(elements) {
    for (const element of elements) {
      for (const a of element.getAnimations({ subtree: true })) a.startTime = 0;
    }
  }

  function paint() {
    frameRequested = false;
    // Shown before the rows are painted: a span out of the layout has no
    // animation yet to set in phase.
    if (document.body.classList.contains("starting")) revealScreen();
    const blinking = [];
    for (let r = 0; r < ROWS; ++r) {
      const from = r * COLUMNS;
      let same = true;
      for (let i = from; i < from + COLUMNS && same; ++i) same = pending[i] === painted[i];
      if (same) continue;
      rows[r].innerHTML = rowMarkup(pending, from, chars);
      painted.set(pending.subarray(from, from + COLUMNS), from);
      if (rows[r].querySelector(".k")) blinking.push(rows[r]);
    }
    if (blinking.length > 0 && document.getAnimations) inPhase(blinking);
    const c = pendingCursor;
    const shown = c.visible && c.row >= 1 && c.row <= ROWS && c.col >= 1 && c.col <= COLUMNS;
    if (cursor.hidden === shown) {
      cursor.hidden = !shown;
      if (shown && document.getAnimations) inPhase([cursor]);
    }
    if (shown) {
      // Under the cell's last scan lines, in its foreground colour.
      const attr = painted[(c.row - 1) * COLUMNS + (c.col - 1)] >> 8;
      cursor.className = `f${attr & 15} b${(attr >> 4) & 7}`;
      cursor.style.left = `calc(${c.col - 1} * var(--cw))`;
      cursor.style.top = `calc(${c.row - 1} * 2 * var(--cw) + 1.6 * var(--cw))`;
    }
    if (!firstScreenMarked && waitsSeen > 0) {
      firstScreenMarked = true;
      performance.mark("threephase-first-screen");
    }
    if (waiting) settled();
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

  // Made when the program first offers or withdraws files: its script
  // comes after the first paint, and till then the bar takes no room.
  let graphics = null;
  const results = () => graphics || (graphics = window.ThreephaseGraphics.create({ refit: () => layout() }));
  const barHeight = () => (graphics ? graphics.barHeight() : 0);

  // ---------------------------------------------------------------------
  // Size: the largest whole number of device pixels per cell column that
  // lets the 80 x 25 screen (cells twice as high as wide) fit the room the
  // page leaves it. With a touch screen the buttons take room below the
  // screen, or beside it in a landscape window; and there the text stays
  // large enough to read, the screen scrolling sideways on a narrow phone.

  const MIN_TOUCH_TEXT = 10; // CSS px
  const FONT_PER_CW = 1.58; // as in threephase.css
  const touchKeys = document.getElementById("touch-keys");
  const coarse = matchMedia("(pointer: coarse)");
  const root = document.documentElement;
  let laidOut = "";

  // `early`: the window's size as the page's head saw it, before there was
  // anything to lay out, and no room yet for the buttons or the bar; for
  // the first paint, since reading a size now would lay the page out only
  // for the frame to lay it out again. The ResizeObserver below sees the
  // real room at the first frame.
  function layout(early) {
    const ratio = window.devicePixelRatio || 1;
    const touch = coarse.matches;
    const [windowWidth, windowHeight] = early || [window.innerWidth, window.innerHeight];
    const side = touch && windowWidth > windowHeight;
    root.classList.toggle("keys-side", side);
    root.classList.toggle("keys-below", touch && !side);
    const keysWidth = side && !early ? touchKeys.offsetWidth : 0;
    const keysHeight = touch && !side && !early ? touchKeys.offsetHeight : 0;
    setProperty("--keys-width", side ? `${keysWidth}px` : "");
    setProperty("--keys-height", touch && !side ? `${keysHeight}px` : "");
    const width = (early ? windowWidth : root.clientWidth) - keysWidth;
    // The results' bar sits under the screen, wherever the buttons are.
    const height = windowHeight - keysHeight - (early ? 0 : barHeight());
    const fits = Math.floor(Math.min(width / COLUMNS, height / (2 * ROWS)) * ratio);
    let device = Math.max(2, fits);
    if (touch) {
      const readable = Math.ceil((MIN_TOUCH_TEXT / FONT_PER_CW) * ratio);
      device = Math.max(device, Math.min(readable, Math.floor((height / (2 * ROWS)) * ratio)));
    }
    makeGlyphs(device);
    setProperty("--cw", `${device / ratio}px`);
    laidOut = early ? "" : room();
    if (!early) pinKeys();
  }

  // A property of the root set (or, empty, removed) only when it changes,
  // so that the same size styles nothing anew.
  function setProperty(name, value) {
    if (root.style.getPropertyValue(name) === value) return;
    if (value) root.style.setProperty(name, value);
    else root.style.removeProperty(name);
  }

  // What the size depends on, to lay out again only when that changed.
  function room() {
    return [root.clientWidth, window.innerHeight, window.devicePixelRatio, coarse.matches,
            touchKeys.offsetWidth, touchKeys.offsetHeight, barHeight()].join(" ");
  }

  // The buttons stay on the part of the page in view, at their size, when
  // the page is zoomed with two fingers.
  function pinKeys() {
    if (!coarse.matches) {
      touchKeys.style.transform = "";
      return;
    }
    const view = window.visualViewport;
    const scale = view ? view.scale : 1;
    const left = view ? view.offsetLeft : 0;
    const top = view ? view.offsetTop : 0;
    const width = view ? view.width : root.clientWidth;
    const height = view ? view.height : window.innerHeight;
    const side = root.classList.contains("keys-side");
    const x = side ? left + width - touchKeys.offsetWidth / scale : left;
    const y = side ? top : top + height - touchKeys.offsetHeight / scale;
    touchKeys.style.transform = `translate(${x}px, ${y}px) scale(${1 / scale})`;
  }

  window.addEventListener("resize", () => layout());
  // The buttons come and go with a touch screen, and take room.
  onMediaChange(coarse, () => layout());
  // The room changes without a resize of the window too: a scroll bar that
  // comes with the pictures, the bar or the buttons wrapping anew.
  if (window.ResizeObserver) {
    const watch = new ResizeObserver(() => {
      if (room() !== laidOut) layout();
    });
    watch.observe(root);
    watch.observe(touchKeys);
  }
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", pinKeys);
    window.visualViewport.addEventListener("scroll", pinKeys);
  }
  layout(window.threephaseWindow);
  if (!window.ResizeObserver) layout();
  // Sized and its lines drawn, the screen may show (index.html keeps it
  // hidden until then).
  document.body.classList.add("sized");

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
    const functionKey = /^F([1-9]|10)$/.test(e.key);
    if (functionKey) e.preventDefault();
    if (!running) return;
    if (onPageControl()) {
      // Tab, Enter, the arrows and PgDn work the control and the page;
      // Esc goes back to the screen.
      if (e.key === "Escape") {
        e.preventDefault();
        screen.focus({ preventScroll: true });
      }
      if (!functionKey) return;
    } else if (e.key === "Tab" && e.shiftKey) {
      // The program has no use for Shift+Tab: it leaves the screen for the
      // page's own controls, backwards from the end.
      const controls = pageControls();
      if (controls.length > 0) {
        e.preventDefault();
        controls[controls.length - 1].focus();
      }
      return;
    }
    const single = [...e.key].length === 1;
    const keypad = e.code.startsWith("Numpad");
    if (!single && !NAMED.has(e.key) && !keypad) return;
    e.preventDefault();
    queueKey(e.key, e.code, e.shiftKey);
  });

  // One of the page's own controls has the focus, reached with Tab.
  function onPageControl() {
    const focused = document.activeElement;
    return focused !== null && focused !== document.body && !screen.contains(focused);
  }

  function pageControls() {
    return [...document.querySelectorAll("a[href], button, summary, input, select, textarea, [tabindex]")]
      .filter((e) => !screen.contains(e) && e.tabIndex >= 0 && !e.disabled &&
                     e.getClientRects().length > 0);
  }

  // After a click anywhere outside the screen (a download, the page around
  // it) the next key goes to the program again; a field keeps its keys.
  document.addEventListener("click", (e) => {
    if (e.detail === 0 || screen.contains(e.target)) return;
    if (e.target.closest && e.target.closest("input, select, textarea, label, [contenteditable]")) {
      return;
    }
    (running ? screen : restart).focus({ preventScroll: true });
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
    for (const listener of endedListeners) listener();
    // The exit screen is one to read too.
    waiting = true;
    if (!frameRequested) settled();
    failure.textContent = reason;
    failure.hidden = !reason;
    ended.hidden = false;
    restart.focus({ preventScroll: true });
    return new Promise((resolve) => {
      restart.onclick = () => {
        restart.onclick = null;
        ended.hidden = true;
        running = true;
        waiting = false;
        screen.focus({ preventScroll: true });
        resolve();
      };
    });
  }

  // ---------------------------------------------------------------------

  const page = {
    beeps: 0,
    setCharset(unicode) {
      chars = Array.from(unicode, (code) => String.fromCodePoint(code));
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
      if (timeoutMs < 0) {
        waiting = true;
        if (!frameRequested) settled();
      }
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          waiting = false;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (timeoutMs > 0) timer = setTimeout(wake, timeoutMs);
      });
    },
    beep,
    ended: end,
    offerDownload: (...file) => results().offer(...file),
    withdrawDownloads: () => results().withdraw(),
  };

  // What threephase-access.js builds on: the rows, the cells as painted (a
  // code page 866 code and its attribute each), the characters of the
  // codes, a way to type, and word of a screen the program waits on and of
  // the end.
  window.threephaseScreen = {
    screen,
    rows,
    painted,
    character: (code) => chars[code],
    running: () => running,
    type(name, code) {
      if (running) queueKey(name, code || "", false);
    },
    // A listener that comes once the program already waits on a painted
    // screen (its script may run before the page's last one) hears of it.
    onSettled(listener) {
      settledListeners.push(listener);
      if (waiting && !frameRequested && chars) listener();
    },
    onEnded: (listener) => endedListeners.push(listener),
  };

  // ---------------------------------------------------------------------
  // Starting the program, and saying why it cannot start.

  // An event listener on a media query; older browsers have only
  // addListener.
  function onMediaChange(list, listener) {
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
