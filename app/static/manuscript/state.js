/* What the manuscript page's modules share: the page's elements, whether the text has unsaved
   changes, and small helpers. A module's bindings are read-only to the modules importing them,
   so the flags change through setters. */
export const App = window.App;
export const { $, $$ } = App;

export let page, editor, wrap, layer, id, editable;
export let dirty = false;
// Set when the page is left on purpose (a save, an upload, a restore): no question then.
export let submitting = false;

export function bindPage(root) {
  page = root;
  editor = $("#editor");
  wrap = $("#paper-wrap");
  layer = $("#hl-layer");
  id = page.dataset.id;
  editable = page.dataset.editable === "1";
}

export function setDirty(value) {
  dirty = value;
}

export function setSubmitting(value) {
  submitting = value;
}

export function num(v) {
  return v === undefined || v === null || v === "" ? null : parseInt(v, 10);
}

export function esc(v) {
  if (v === null || v === undefined) return "";
  return String(v).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

// Work left for when the browser is idle, so typing and scrolling stay smooth meanwhile.
export const idle = window.requestIdleCallback
  ? (fn) => window.requestIdleCallback(fn, { timeout: 1000 })
  : (fn) => setTimeout(() => fn({ timeRemaining: () => 8 }), 0);
