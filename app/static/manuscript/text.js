/* Positions in the rendered text: paragraphs, code points and ranges. */
import { editor } from "./state.js";

// A finding addresses its paragraph by the index of its <p> among all <p> of the panel and
// a code-point offset within that paragraph's text, where a rendered line break (<br>)
// stands for the one "\n" of the plain text.
// Indexed once and again only after an edit, so a jump costs the same in any length of text.
let paraIndex = null;
export function paragraphs() {
  // A note that the stored file could not be read stands before the text, not in it.
  if (!paraIndex) paraIndex = editor.querySelectorAll("p:not(.read-error)");
  return paraIndex;
}

export function cpLength(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0xd800 || c > 0xdbff) n++;
  }
  return n;
}

// UTF-16 index of the `cp`-th code point of s (or s.length).
export function cpToIndex(s, cp) {
  let i = 0;
  while (cp > 0 && i < s.length) {
    const c = s.charCodeAt(i);
    i += c >= 0xd800 && c <= 0xdbff ? 2 : 1;
    cp--;
  }
  return i;
}

// Node and offset of the code point `target` within paragraph p.
function pointAt(p, target) {
  const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  let pos = 0;
  let last = null;
  let node;
  while ((node = walker.nextNode())) {
    if (node.nodeType === Node.TEXT_NODE) {
      const len = cpLength(node.data);
      if (target <= pos + len) return { node, offset: cpToIndex(node.data, target - pos) };
      pos += len;
      last = node;
    } else if (node.nodeName === "BR") {
      if (target === pos) return { node: node.parentNode, offset: Array.prototype.indexOf.call(node.parentNode.childNodes, node) };
      pos += 1;
    }
  }
  return last ? { node: last, offset: last.data.length } : { node: p, offset: p.childNodes.length };
}

export function rangeFor(paraIndex, offset, length) {
  const p = paragraphs()[paraIndex];
  if (!p) return null;
  const range = document.createRange();
  if (offset === null || offset === undefined || isNaN(offset)) {
    range.selectNodeContents(p);
    return range;
  }
  const a = pointAt(p, offset);
  const b = pointAt(p, offset + Math.max(1, length || 1));
  range.setStart(a.node, a.offset);
  range.setEnd(b.node, b.offset);
  return range;
}

// After an edit the paragraphs are indexed again.
export function forgetParagraphs() {
  paraIndex = null;
}
