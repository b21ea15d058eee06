// Writes the page's index.html from site/index.html: the style and the
// scripts it marks data-inline put inside it, and, given the program that
// prints the first screen (shell/first_screen.cpp), that screen drawn in
// it by the page's own row markup (site/threephase-cells.js).
//   node site_index.js SITE_SOURCE_DIR OUTPUT [FIRST_SCREEN_PROGRAM]
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");

const [source, output, program] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(source, name), "utf8");
const fail = (why) => {
  console.error(`site_index.js: ${why}`);
  process.exit(1);
};

// The text inside a <style> or <script> element ends at its closing tag.
function inside(name, tag) {
  const text = read(name);
  if (new RegExp(`</${tag}`, "i").test(text)) fail(`${name} holds "</${tag}" and cannot go inside`);
  return text;
}

let html = read("index.html");
html = html.replace(/<link rel="stylesheet" href="([^"]+)" data-inline>/g,
  (_, name) => `<style>\n${inside(name, "style")}</style>`);
html = html.replace(/<script src="([^"]+)" data-inline><\/script>/g,
  (_, name) => `<script>\n${inside(name, "script")}</script>`);
if (/data-inline/.test(html)) fail("a data-inline element that is neither a style sheet nor a script");

const PLACE = "<!-- first screen -->";
if (!html.includes(PLACE)) fail(`no ${PLACE} in index.html`);
let rows = "";
if (program) {
  const printed = childProcess.execFileSync(process.execPath, [program], { encoding: "utf8" });
  const { chars, cells, cursor } = JSON.parse(printed);
  // The page draws no cursor before the program has come.
  if (cursor) fail("the first screen shows the cursor");
  const { COLUMNS, rowMarkup } = require(path.resolve(source, "threephase-cells.js"));
  const characters = chars.map((code) => String.fromCodePoint(code));
  for (let from = 0; from < cells.length; from += COLUMNS) {
    rows += `<div aria-hidden="true">${rowMarkup(cells, from, characters)}</div>`;
  }
  const bytes = Buffer.alloc(2 * cells.length);
  cells.forEach((cell, i) => bytes.writeUInt16LE(cell, 2 * i));
  html = html.replace('<div id="screen" ', `<div id="screen" data-cells="${bytes.toString("base64")}" `);
  html = html.replace('<body class="starting">', '<body class="starting drawn">');
  if (!html.includes('data-cells=') || !html.includes('class="starting drawn"')) {
    fail("index.html has no screen or body to draw the first screen in");
  }
}
html = html.replace(PLACE, rows);
fs.writeFileSync(output + ".new", html);
fs.renameSync(output + ".new", output);
