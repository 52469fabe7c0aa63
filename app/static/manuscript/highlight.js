/* Highlighting a place in the text and jumping there. */
import { App, $, wrap, layer, num } from "./state.js";
import { paragraphs, cpLength, cpToIndex, rangeFor } from "./text.js";
import { showTab } from "./page.js";

// The stretches highlighted now. Paragraphs far from the view wait unrendered at an estimated
// height; when those above a highlight are laid out, its boxes move with the text.
let activeFinding = null;
let shown = [];
let jumpTarget = null;
let jumpUntil = 0;
export function clearHighlights() {
  shown = [];
  jumpTarget = null;
  if (layer.firstChild) layer.textContent = "";
  if (activeFinding) activeFinding.classList.remove("active");
  activeFinding = null;
}

export function setActive(li) {
  activeFinding = li;
  li.classList.add("active");
}

// Where the boxes of the shown stretches go, relative to the text (so a scroll leaves them as
// they are): one per line of each stretch.
function measureBoxes() {
  const base = wrap.getBoundingClientRect();
  const lines = [];
  shown.forEach(({ range, cls }) =>
    Array.from(range.getClientRects()).forEach((r) => {
      if (r.width >= 1 && r.height >= 1)
        lines.push({ cls, left: r.left - base.left - 1, top: r.top - base.top, width: r.width + 2, height: r.height });
    })
  );
  return lines;
}

// One box per line of each shown stretch, placed over the text; boxes already there are moved
// rather than made again, so they do not pulse anew (`fresh`: made again, a new stretch shown).
// Everything is measured before the layer changes.
function placeBoxes(fresh, lines = measureBoxes()) {
  if (fresh || layer.children.length !== lines.length) {
    layer.textContent = "";
    lines.forEach(({ cls }) => {
      const box = document.createElement("div");
      box.className = "hl-box" + (cls ? " " + cls : "");
      layer.appendChild(box);
    });
  }
  lines.forEach((b, i) => {
    const style = layer.children[i].style;
    style.left = b.left + "px";
    style.top = b.top + "px";
    style.width = b.width + "px";
    style.height = b.height + "px";
  });
}

function scrollToRange(range) {
  const rects = range.getClientRects();
  const r = rects.length ? rects[0] : range.getBoundingClientRect();
  const top = Math.max(0, window.scrollY + r.top - window.innerHeight / 3);
  // Smooth only over a short way: across a whole novel it would crawl for seconds.
  const far = Math.abs(top - window.scrollY) > 3 * window.innerHeight;
  window.scrollTo({ top, behavior: far ? "auto" : "smooth" });
  return far;
}

// The text's height changed (paragraphs laid out for the first time, a narrower window): the
// boxes follow, and a far jump whose place was pushed out of view by paragraphs laid out
// above it goes there again.
export function textResized() {
  if (!shown.length) return;
  placeBoxes();
  if (jumpTarget && performance.now() < jumpUntil) {
    const r = jumpTarget.getBoundingClientRect();
    if (r.bottom < 0 || r.top > window.innerHeight) scrollToRange(jumpTarget);
  }
}

// Highlights a stretch of the text (and, for repetitions, the previous occurrence) and
// scrolls it into view.
// The page is measured before anything on it changes, so a jump lays the text out once: each
// layout of a novel's thousands of paragraphs costs the more, the longer the novel.
export function highlight(pos) {
  if ($("#panel-text").hidden) showTab("text");
  const main = rangeFor(pos.para, pos.offset, pos.length);
  if (!main) {
    clearHighlights();
    App.toast("Toto místo už v textu není – uložte a stránka se přepočítá.");
    return false;
  }
  const prev = pos.prevPara !== null && pos.prevPara !== undefined ? rangeFor(pos.prevPara, pos.prevOffset, pos.prevLength) : null;
  shown = prev ? [{ range: prev, cls: "prev" }] : [];
  shown.push({ range: main, cls: "" });
  // Measured before the scroll: measuring after it would lay the text out a second time.
  const boxes = measureBoxes();
  jumpTarget = scrollToRange(main) ? main : null;
  jumpUntil = performance.now() + 1500;
  placeBoxes(true, boxes);
  if (activeFinding) activeFinding.classList.remove("active");
  activeFinding = null;
  return true;
}

// Where a finding list item points.
export function findingPosition(li) {
  const start = num(li.dataset.start);
  const end = num(li.dataset.end);
  return {
    para: num(li.dataset.para),
    offset: num(li.dataset.offset),
    length: start !== null && end !== null ? end - start : null,
    prevPara: num(li.dataset.prevPara),
    prevOffset: num(li.dataset.prevOffset),
    prevLength: num(li.dataset.prevLen),
  };
}

// A place in the text given only as paragraph and offset (overview segments): highlight
// the word that starts there.
export function goToPosition(para, offset) {
  const p = paragraphs()[para];
  if (!p) return;
  const text = p.textContent;
  const from = cpToIndex(text, offset || 0);
  const m = /^[^\s.,;:!?„“"”…]+/u.exec(text.slice(from));
  highlight({ para, offset: offset || 0, length: m ? cpLength(m[0]) : 1 });
}

// The text moved under the boxes (typing, another window width): they go until the next jump.
export function dropBoxes() {
  shown = [];
  if (layer.firstChild) layer.textContent = "";
}
