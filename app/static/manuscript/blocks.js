/* The text in blocks of paragraphs, and the paragraphs the caret keeps rendered. */
import { $$, editor, esc } from "./state.js";
import { paragraphs } from "./text.js";

// Scene breaks (* * *, —, #) stand centred, as a reader expects them.
export function markSceneBreaks() {
  const re = /^[*\-–—#•·]+(?:\s+[*\-–—#•·]+)*$/;
  paragraphs().forEach((p) => {
    if (re.test(p.textContent.trim())) p.classList.add("scene-break");
  });
}

// The browser works on every frame for each element it skips while off screen (where it is,
// whether it came near): for a novel's thousands of paragraphs a jump to a finding cost twice
// what it cost in a short story. So the paragraphs go in blocks of at most BLOCK, and only the
// blocks are skipped. Chapter headings stay outside the blocks, always laid out, for the chapter
// bar to watch. The save takes the blocks apart again; the server never sees them.
const BLOCK = 40;
export function isBlock(n) {
  return n.nodeType === Node.ELEMENT_NODE && n.classList.contains("text-block");
}
export function groupParagraphs() {
  const headings = new Set($$("#chapter-list .chapter-link").map((a) => parseInt(a.dataset.para, 10)));
  const frag = document.createDocumentFragment();
  let block = null;
  let inBlock = 0;
  let at = 0;
  const close = () => {
    if (block) block.style.containIntrinsicBlockSize = `auto ${inBlock * 10}em`;
    block = null;
  };
  Array.from(editor.childNodes).forEach((n) => {
    if (n.nodeType === Node.TEXT_NODE && !n.data.trim()) {
      n.remove();
      return;
    }
    const para = n.nodeName === "P";
    const alone = !para || headings.has(at) || n.classList.contains("read-error");
    if (para) at++;
    if (alone) {
      close();
      frag.appendChild(n);
      return;
    }
    if (!block || inBlock === BLOCK) {
      close();
      block = document.createElement("div");
      block.className = "text-block";
      inBlock = 0;
      frag.appendChild(block);
    }
    block.appendChild(n);
    inBlock++;
  });
  close();
  editor.appendChild(frag);
}

// The panel's HTML as the server knows it: the blocks' contents in their place.
export function panelHtml(root) {
  let html = "";
  root.childNodes.forEach((n) => {
    if (isBlock(n)) html += panelHtml(n);
    else if (n.nodeType === Node.ELEMENT_NODE) html += n.outerHTML;
    else if (n.nodeType === Node.TEXT_NODE) html += esc(n.data);
  });
  return html;
}

// The paragraphs holding the selection's ends are always rendered: typing into one the browser
// left unrendered (far from the view, the caret put there by a script) would put the text at
// its start.
let caretParas = [];
export function paragraphOf(node) {
  if (!node || !editor.contains(node)) return null;
  while (node && node !== editor && node.nodeName !== "P") node = node.parentNode;
  return node && node !== editor ? node : null;
}
// What the browser skips: the paragraph's block, or the paragraph outside any.
function skipped(p) {
  return p.parentNode && isBlock(p.parentNode) ? p.parentNode : p;
}
export function releaseCaretParas() {
  caretParas.forEach((p) => {
    const el = skipped(p);
    el.style.removeProperty("content-visibility");
    if (!el.getAttribute("style")) el.removeAttribute("style");
  });
  caretParas = [];
}
export function keepCaretRendered() {
  const sel = document.getSelection();
  const ends = sel && sel.rangeCount ? [paragraphOf(sel.anchorNode), paragraphOf(sel.focusNode)] : [];
  const paras = ends.filter((p, i) => p && ends.indexOf(p) === i);
  if (paras.length === caretParas.length && paras.every((p, i) => p === caretParas[i])) return;
  releaseCaretParas();
  paras.forEach((p) => skipped(p).style.setProperty("content-visibility", "visible"));
  caretParas = paras;
}
