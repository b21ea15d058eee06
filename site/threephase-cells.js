// The screen's rows as markup: each run of cells of one attribute a span,
// a run of one drawn character (box lines, blocks, shades) a span of its
// own. The page paints a row with it, and the build writes the program's
// first screen into index.html with it, so that the two cannot differ.
"use strict";

(function (root) {
  const COLUMNS = 80;

  // Box drawing: arms up, right, down, left, each 0 none, 1 single,
  // 2 double. Blocks: rectangles in a cell 8 units wide and 16 high.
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

  const drawn = (ch) => ch in ARMS || ch in BLOCKS || ch in SHADES;
  // The glyph class of a drawn character, as the page's masks name it.
  const glyphClass = (ch) => "g" + ch.codePointAt(0).toString(16);
  const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;" };

  // Row markup of the COLUMNS cells from `from` (a code page 866 code and
  // its attribute each), `chars` the characters of the codes.
  function rowMarkup(cells, from, chars) {
    let html = "";
    for (let c = 0; c < COLUMNS;) {
      const attr = cells[from + c] >> 8;
      const ch = chars[cells[from + c] & 0xff];
      const isDrawn = drawn(ch);
      let end = c + 1;
      while (end < COLUMNS && cells[from + end] >> 8 === attr) {
        const next = chars[cells[from + end] & 0xff];
        if (isDrawn ? next !== ch : drawn(next)) break;
        ++end;
      }
      let cls = `f${attr & 15} b${(attr >> 4) & 7}`;
      if (attr & 0x80) cls += " k";
      if (isDrawn) cls += " g " + glyphClass(ch);
      let text = "";
      for (let i = c; i < end; ++i) {
        const each = chars[cells[from + i] & 0xff];
        text += ESCAPES[each] || each;
      }
      html += `<span class="${cls}">${text}</span>`;
      c = end;
    }
    return html;
  }

  const api = { COLUMNS, ARMS, BLOCKS, SHADES, glyphClass, rowMarkup };
  if (typeof module === "object" && module.exports) module.exports = api;
  else root.ThreephaseCells = api;
})(this);
