// The screen for every student: a text copy of it for screen readers, a
// live region that says in words what changed, and the results as HTML
// tables; lines of the screen to copy and the clipboard typed as keys;
// menu items, dialog items and key labels chosen by a tap; a warning
// before leaving typed values behind. All of it reads what
// threephase-page.js painted, and types as a student would: the program
// knows nothing of it.
"use strict";

(function () {
  const COLUMNS = 80;
  const ROWS = 25;
  const page = window.threephaseScreen;
  if (!page) return;
  const screen = page.screen;

  // ---------------------------------------------------------------------
  // Characters. Rows and columns count from 0 here.

  const DRAWN = /[\u2500-\u259f]/; // box drawing, blocks, shades
  const DRAWN_ALL = /[\u2500-\u259f]/g;
  const UP = "│┤╡╢╣║╝╜╛└┴├┼╞╟╚╩╠╬╧╨╙╘╫╪┘";
  const DOWN = "│┤╡╢╖╕╣║╗┐┬├┼╞╟╔╦╠╬╤╥╒╓╫╪┌";
  const TOP_LEFT = "╔┌╒╓";
  const TOP_RIGHT = "╗┐╕╖";
  const BOTTOM_LEFT = "╚└╘╙";
  const BOTTOM_RIGHT = "╝┘╛╜";
  const MARKER = "▄";

  // A character that parts two pieces of text on a row: a line with an
  // upward or downward arm, or a half block (the results page's bars).
  const parts = (ch) => UP.includes(ch) || DOWN.includes(ch) || "▌▐█".includes(ch);
  const upAndDown = (ch) => UP.includes(ch) && DOWN.includes(ch);

  // Text as a listener takes it: no lines or blocks, no letter-spaced
  // words ("В Ы Б О Р" is "ВЫБОР"), no brackets round a key's name.
  function words(text) {
    return text.replace(DRAWN_ALL, " ").split(/\s{2,}/)
      .map((group) => group.trim())
      .filter((group) => group !== "")
      .map((group) => (/^(\p{L} )+\p{L}$/u.test(group) ? group.replace(/ /g, "") : group))
      .join(" ")
      .replace(/<\s*([^<>]*?)\s*>/g, "$1");
  }

  // The pieces of text of a row between columns from and to, parted where
  // the screen draws a line between them.
  function pieces(line, from, to) {
    const found = [];
    let start = from;
    for (let c = from; c <= to + 1; ++c) {
      if (c > to || parts(line[c])) {
        const raw = line.slice(start, c);
        const text = words(raw);
        if (text !== "") found.push({ text, raw, from: start, to: c - 1 });
        start = c + 1;
      }
    }
    return found;
  }

  const rowText = (line, from = 0, to = COLUMNS - 1) =>
    pieces(line, from, to).map((p) => p.text).join("; ");

  // ---------------------------------------------------------------------
  // What is on the screen: its rows, the framed boxes (windows and the
  // tables inside them), the menu bar, the cell being typed, a message.

  function snapshot() {
    const lines = [];
    const attrs = [];
    for (let r = 0; r < ROWS; ++r) {
      let line = "";
      const row = [];
      for (let c = 0; c < COLUMNS; ++c) {
        const cell = page.painted[r * COLUMNS + c];
        line += page.character(cell & 0xff);
        row.push(cell >> 8);
      }
      lines.push(line);
      attrs.push(row);
    }
    const boxes = findBoxes(lines);
    const windows = boxes.filter((b) => !boxes.some((o) => o !== b && inside(b, o)));
    for (const w of windows) {
      w.bar = menuBar(w, lines, attrs);
      w.table = dataTable(w, lines);
    }
    return { lines, attrs, boxes, windows };
  }

  function inside(b, o) {
    return b.top > o.top && b.bottom < o.bottom && b.left > o.left && b.right < o.right;
  }

  // Boxes whose four corners and left edge are on the screen.
  function findBoxes(lines) {
    const boxes = [];
    for (let top = 0; top < ROWS; ++top) {
      for (let left = 0; left < COLUMNS; ++left) {
        if (!TOP_LEFT.includes(lines[top][left])) continue;
        const right = [...lines[top]].findIndex((ch, c) => c > left && TOP_RIGHT.includes(ch));
        if (right < 0) continue;
        let bottom = top + 1;
        while (bottom < ROWS && upAndDown(lines[bottom][left])) ++bottom;
        if (bottom >= ROWS || !BOTTOM_LEFT.includes(lines[bottom][left])) continue;
        if (!BOTTOM_RIGHT.includes(lines[bottom][right])) continue;
        const title = words(lines[top].slice(left + 1, right));
        const keys = pieces(lines[bottom], left + 1, right - 1).map((p) => p.text);
        const key = `${top} ${left} ${bottom} ${right} ${title}`;
        boxes.push({ top, left, bottom, right, title, keys, key });
      }
    }
    return boxes;
  }

  // The highlight bar of a menu: the one row inside the window in another
  // attribute from edge to edge.
  function menuBar(w, lines, attrs) {
    const frame = attrs[w.top][w.left];
    let bar = -1;
    for (let r = w.top + 1; r < w.bottom; ++r) {
      const first = attrs[r][w.left + 1];
      const even = attrs[r].slice(w.left + 1, w.right).every((a) => a === first);
      if (even && first !== frame) {
        if (bar >= 0) return null;
        bar = r;
      } else if (first !== frame) {
        return null;
      }
    }
    if (bar < 0) return null;
    const items = [];
    for (let r = w.top + 1; r < w.bottom; ++r) {
      items.push(words(lines[r].slice(w.left + 1, w.right)));
    }
    return { row: bar, items };
  }

  // A table of numbers: a caption, rules, a row of headings and rows of
  // as many numbers as headings.
  function dataTable(w, lines) {
    const rows = [];
    for (let r = w.top + 1; r < w.bottom; ++r) {
      const inner = lines[r].slice(w.left + 1, w.right);
      const rule = /[─═]/.test(inner) && !/[^\s\u2500-\u259f]/.test(inner);
      rows.push(rule ? null : pieces(lines[r], w.left + 1, w.right - 1));
    }
    const rules = rows.flatMap((p, i) => (p === null ? [i] : []));
    if (rules.length < 2) return null;
    const caption = rows.slice(0, rules[0]).map((p) => p.map((x) => x.text).join(" ")).join(" ");
    const heads = rows.slice(rules[0] + 1, rules[1]).filter((p) => p.length > 0);
    if (heads.length !== 1) return null;
    const headings = heads[0].flatMap((p) => p.raw.trim().split(/\s{2,}/)).map(words);
    const body = rows.slice(rules[1] + 1).filter((p) => p !== null && p.length > 0)
      .map((p) => p.flatMap((x) => x.text.split(/\s+/)));
    const number = /^[-+%]?\d*\.?\d+$/;
    if (body.length < 2 || headings.length < 2) return null;
    const numbers = (cells) => cells.length === headings.length && cells.every((c) => number.test(c));
    if (!body.every(numbers)) return null;
    return { caption: words(caption), headings, body };
  }

  // The number cell being typed: the marker after its text, then a blank
  // or a line (a marker inside text is a help window's word for it).
  function typedCell(model) {
    for (let r = 0; r < ROWS; ++r) {
      const line = model.lines[r];
      for (let c = 0; c < COLUMNS; ++c) {
        if (line[c] !== MARKER) continue;
        const after = c + 1 < COLUMNS ? line[c + 1] : " ";
        const before = c > 0 ? line[c - 1] : " ";
        if ((after === " " || DRAWN.test(after)) && /[\s\d.\-\u2500-\u259f]/.test(before)) {
          return cellAt(model, r, c);
        }
      }
    }
    return null;
  }

  // The cell's label: a row heading on its left, the headings above it in
  // its table, or the words before it in a dialog.
  function cellAt(model, row, col) {
    const line = model.lines[row];
    let from = col;
    while (from > 0 && !parts(line[from - 1])) --from;
    const own = line.slice(from, col);
    const value = own.match(/[-.\d]*$/)[0];
    const labels = [];
    const rowHeading = pieces(line, 0, from - 1).filter((p) => /\p{L}/u.test(p.text)).pop();
    if (rowHeading) labels.push(rowHeading.text);
    const middle = from + Math.floor((col - from) / 2);
    const table = model.boxes
      .filter((b) => b.top < row && b.bottom > row && b.left < col && b.right > col)
      .reduce((a, b) => (a && inside(b, a) ? b : a || b), null);
    const above = [];
    for (let r = row - 1; table && r > table.top; --r) {
      const piece = pieces(model.lines[r], table.left + 1, table.right - 1)
        .find((p) => p.from <= middle && p.to >= middle);
      if (piece && /\p{L}/u.test(piece.text)) above.unshift(piece.text);
    }
    labels.push(...above);
    const inOwn = words(own.slice(0, own.length - value.length));
    if (inOwn !== "") labels.push(inOwn);
    return { row, from, label: labels.join(", "), value };
  }

  // A refusal: row 25 in a red bar.
  function message(model) {
    return ((model.attrs[ROWS - 1][0] >> 4) & 7) === 4 ? words(model.lines[ROWS - 1]) : "";
  }

  // ---------------------------------------------------------------------
  // In words: the window that opened, the menu item under the bar, the
  // cell being typed, the results page, the refusal.

  function plural(n, one, few, many) {
    if (n % 10 === 1 && n % 100 !== 11) return one;
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return few;
    return many;
  }

  const named = (kind, w) => (w.title ? `${kind} «${w.title}»` : kind);

  // The window on top: the last of them to appear.
  function activeWindow(model) {
    let active = null;
    for (const w of model.windows) {
      const order = seen.has(w.key) ? seen.get(w.key) : Infinity;
      if (!active || order >= active.order) active = { w, order };
    }
    return active ? active.w : null;
  }

  function focusWords(model, fresh) {
    const w = activeWindow(model);
    if (!w) return { text: model.lines.map((l) => rowText(l)).filter((t) => t).join(". ") };
    if (w.bar) {
      const n = w.bar.items.length;
      const item = `${w.bar.items[w.bar.row - w.top - 1]}, ${w.bar.row - w.top} из ${n}`;
      const menu = `${named("Меню", w)}, ${n} ${plural(n, "пункт", "пункта", "пунктов")}`;
      return { text: fresh ? `${menu}. ${item}` : item };
    }
    const cell = typedCell(model);
    const inWindow = cell && cell.row > w.top && cell.row < w.bottom && cell.from > w.left &&
      cell.from < w.right;
    if (inWindow) {
      const where = `${cell.row} ${cell.from}`;
      const value = cell.value || "пусто";
      const same = !fresh && lastCell === where;
      const intro = fresh ? `${named("Окно", w)}. ` : "";
      const text = same ? value : `${intro}${cell.label}: ${value}`;
      return { text, cell: where, typed: cell.value !== "" };
    }
    if (w.table) {
      const n = w.table.body.length;
      const rows = `${n} ${plural(n, "строки", "строк", "строк")}`;
      return { text: `${w.table.caption}. Таблица из ${rows} — после экрана` };
    }
    const text = [];
    for (let r = w.top + 1; r < w.bottom; ++r) {
      text.push(rowText(model.lines[r], w.left + 1, w.right - 1));
    }
    const keys = w.keys.length ? ` (${w.keys.join("; ")})` : "";
    return { text: `${named("Окно", w)}: ${text.filter((t) => t).join(" ")}${keys}` };
  }

  // ---------------------------------------------------------------------
  // The text copy: a hint, the 25 rows, the live region and the tables.

  function element(tag, props, ...children) {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  }
  const hint = element("p", {
    id: "screen-hint",
    textContent: "Клавиши идут программе. Текст экрана и таблицы результатов — после экрана. " +
      "Shift+Tab — к кнопкам и ссылкам страницы, Esc — обратно к экрану.",
  });
  const rows = [];
  for (let r = 0; r < ROWS; ++r) rows.push(element("div", { className: "screen-row" }));
  const said = element("div", { id: "screen-said" });
  said.setAttribute("role", "status");
  said.setAttribute("aria-live", "polite");
  said.setAttribute("aria-atomic", "true");
  const tables = element("div", { id: "screen-tables" });
  const copy = element("section", { id: "screen-copy", className: "reader-only" },
    element("h2", { textContent: "Экран программы текстом" }), hint,
    element("div", { id: "screen-lines" }, ...rows), said, tables);
  copy.setAttribute("aria-label", "Экран программы текстом");
  const heading = element("h1", { className: "reader-only", textContent: document.title });
  // Into the page with the first screen the program waits on, which is
  // when there is something in it to read: not before the first paint,
  // which would have to lay it out too.
  function placeCopy() {
    if (copy.isConnected) return;
    screen.before(heading);
    screen.after(copy);
    screen.setAttribute("aria-describedby", "screen-hint");
  }

  // The tables of the results pages seen since the results window opened.
  const shownTables = new Map();
  function showTables(model) {
    const found = model.windows.filter((w) => w.table);
    if (found.length === 0) {
      shownTables.clear();
      tables.replaceChildren();
      return;
    }
    for (const { table } of found) {
      const head = element("tr", {}, ...table.headings.map((h) => {
        const th = element("th", { textContent: h });
        th.scope = "col";
        return th;
      }));
      const body = table.body.map((cells) => element("tr", {}, ...cells.map((c, i) => {
        const cell = element(i === 0 ? "th" : "td", { textContent: c });
        if (i === 0) cell.scope = "row";
        return cell;
      })));
      shownTables.set(table.caption, element("table", {},
        element("caption", { textContent: table.caption }),
        element("thead", {}, head), element("tbody", {}, ...body)));
    }
    tables.replaceChildren(...shownTables.values());
  }

  // ---------------------------------------------------------------------
  // Each screen the program waits on: the copy anew, and what changed.

  let seen = new Map(); // window -> when it first appeared
  let order = 0;
  let lastFocus = "";
  let lastCell = "";
  let typed = false;

  page.onSettled(() => {
    placeCopy();
    const model = snapshot();
    model.lines.forEach((line, r) => {
      const text = rowText(line);
      if (rows[r].textContent !== text) rows[r].textContent = text;
    });
    showTables(model);

    const fresh = model.windows.filter((w) => !seen.has(w.key));
    const next = new Map();
    for (const w of model.windows) next.set(w.key, seen.has(w.key) ? seen.get(w.key) : ++order);
    const active = activeWindow(model);
    seen = next;
    const news = [];
    // Windows that opened under the one on top, when keys came fast.
    for (const w of fresh) if (w !== active) news.push(named("Окно", w));
    // A refusal is all there is to say while it stands.
    const refusal = message(model);
    const focus = refusal ? { text: refusal } : focusWords(model, fresh.includes(active));
    if (focus.text !== lastFocus || fresh.length > 0) news.push(focus.text);
    lastFocus = focus.text;
    lastCell = focus.cell || "";
    if (focus.typed) typed = true;
    if (news.length > 0) said.textContent = news.join(". ");
  });

  page.onEnded(() => {
    seen = new Map();
    lastFocus = lastCell = "";
    typed = false;
  });

  // ---------------------------------------------------------------------
  // Copy and paste: lines of the screen, as a terminal copies them; and
  // the clipboard's characters typed as keys, Enter for each line's end.

  // Where a boundary of the selection falls: the index of the cell after
  // it, 0 to 2000; null outside the screen.
  function boundary(node, offset) {
    let element = node.nodeType === Node.TEXT_NODE ? node.parentNode : node;
    let within = node.nodeType === Node.TEXT_NODE ? offset : null;
    if (element === screen) {
      return Math.min(offset, ROWS) * COLUMNS;
    }
    if (element.parentNode === screen) {
      // Between the spans of a row.
      const r = page.rows.indexOf(element);
      if (r < 0) return null;
      const before = [...element.childNodes].slice(0, offset);
      return r * COLUMNS + before.reduce((n, s) => n + s.textContent.length, 0);
    }
    if (element.parentNode && element.parentNode.parentNode === screen) {
      const r = page.rows.indexOf(element.parentNode);
      if (r < 0) return null;
      if (within === null) within = offset > 0 ? element.textContent.length : 0;
      let col = within;
      for (let s = element.previousSibling; s; s = s.previousSibling) col += s.textContent.length;
      return r * COLUMNS + col;
    }
    return null;
  }

  document.addEventListener("copy", (e) => {
    const selection = document.getSelection();
    if (!selection || selection.isCollapsed || !e.clipboardData) return;
    const range = selection.getRangeAt(0);
    if (!range.intersectsNode(screen)) return;
    // A selection that begins or ends outside the screen takes it from its
    // first cell or to its last.
    const whole = document.createRange();
    whole.selectNodeContents(screen);
    const first = range.compareBoundaryPoints(Range.START_TO_START, whole) <= 0 ? 0 :
      boundary(range.startContainer, range.startOffset);
    const end = range.compareBoundaryPoints(Range.END_TO_END, whole) >= 0 ? ROWS * COLUMNS :
      boundary(range.endContainer, range.endOffset);
    if (first === null || end === null || end <= first) return;
    const last = end - 1;
    const model = snapshot();
    const lines = [];
    for (let r = Math.floor(first / COLUMNS); r <= Math.floor(last / COLUMNS); ++r) {
      const from = r === Math.floor(first / COLUMNS) ? first % COLUMNS : 0;
      const to = r === Math.floor(last / COLUMNS) ? last % COLUMNS : COLUMNS - 1;
      lines.push(model.lines[r].slice(from, to + 1).trimEnd());
    }
    e.clipboardData.setData("text/plain", lines.join("\n"));
    e.preventDefault();
  });

  const field = (e) => e && e.closest && e.closest("input, select, textarea, [contenteditable]");

  document.addEventListener("paste", (e) => {
    if (field(document.activeElement) || !e.clipboardData) return;
    const text = e.clipboardData.getData("text/plain");
    if (!text) return;
    e.preventDefault();
    for (const ch of text.replace(/\r\n?/g, "\n")) {
      page.type(ch === "\n" ? "Enter" : ch === "\t" ? "Tab" : ch);
    }
  });

  // ---------------------------------------------------------------------
  // Taps (and clicks): on a menu or dialog item, as many Up or Down as
  // take the bar there, then Enter; on a key's label, that key.

  const LABELS = [
    [/F(10|[1-9])\s*-\s*[^\s═─╞╡]+(?: [^\s═─╞╡]+)*/g, (m) => `F${m[1]}`],
    [/(?:↓ или )?PgDwn(?: - [^,]*)?/g, () => "PageDown"],
    [/(?:↑ или )?PgUp(?: - [^,]*)?/g, () => "PageUp"],
    [/<\s*Esc\s*>|Esc(?: - [^,]*)?/g, () => "Escape"],
  ];

  function tapKeys(model, row, col) {
    const w = activeWindow(model);
    if (w && w.bar && row > w.top && row < w.bottom && col >= w.left && col <= w.right) {
      const moves = row - w.bar.row;
      return [...Array(Math.abs(moves)).fill(moves > 0 ? "ArrowDown" : "ArrowUp"), "Enter"];
    }
    for (const [pattern, key] of LABELS) {
      for (const m of model.lines[row].matchAll(pattern)) {
        if (col >= m.index && col < m.index + m[0].length) return [key(m)];
      }
    }
    return [];
  }

  screen.addEventListener("click", (e) => {
    if (!page.running()) return;
    const selection = document.getSelection();
    if (selection && !selection.isCollapsed) return;
    const box = screen.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * COLUMNS);
    const row = Math.floor(((e.clientY - box.top) / box.height) * ROWS);
    if (row < 0 || row >= ROWS || col < 0 || col >= COLUMNS) return;
    for (const key of tapKeys(snapshot(), row, col)) page.type(key);
  });

  // ---------------------------------------------------------------------
  // Values typed are lost with the page: the browser asks first.

  window.addEventListener("beforeunload", (e) => {
    if (!typed || !page.running()) return;
    e.preventDefault();
    e.returnValue = "";
  });
})();
