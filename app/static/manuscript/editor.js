/* Editing the text in place, the toolbar, and saving. */
import { App, $, $$, editor, editable, dirty, submitting, setDirty, setSubmitting } from "./state.js";
import { forgetParagraphs } from "./text.js";
import { dropBoxes } from "./highlight.js";
import { fixContexts } from "./lists.js";
import { isBlock, panelHtml, paragraphOf, releaseCaretParas, keepCaretRendered } from "./blocks.js";

let saving = false;
const formattingDisabled = () => !!$(".tool[data-cmd][disabled]");

// Replaces the text of a range with `text`, keeping the formatting of its start.
export function replaceRange(range, text) {
  fixContexts();
  range.deleteContents();
  range.insertNode(document.createTextNode(text));
  editor.normalize();
  markDirty();
}

export function markDirty() {
  forgetParagraphs();
  if (!editable) return;
  const was = dirty;
  setDirty(true);
  $("#dirty").hidden = false;
  if (!was) reportUnsaved();
}

// Whitespace between paragraphs would come back as text of the paragraph before it.
function cleanEditor(root = editor) {
  Array.from(root.childNodes).forEach((n) => {
    if (n.nodeType === Node.TEXT_NODE && !n.data.trim()) n.remove();
    else if (isBlock(n)) cleanEditor(n);
  });
}

function showSaveError(message) {
  const box = $("#save-error");
  box.textContent = message;
  box.hidden = false;
  App.toast(message, true);  // the box may be scrolled out of sight
}

// Saves through a request of its own, so that a refused save (the manuscript changed meanwhile,
// a full disk) leaves the writer's text in the panel. Resolves to {ok, error}.
async function save(exportAfter, stay) {
  if (!editable || saving) return { ok: false, error: "" };
  saving = true;
  cleanEditor();
  releaseCaretParas();
  $("#save-html").value = panelHtml(editor);
  keepCaretRendered();
  $("#save-export").value = exportAfter ? "1" : "0";
  $("#save-btn").disabled = true;
  $("#save-export-btn").disabled = true;
  let result;
  try {
    const res = await fetch($("#save-form").action, {
      method: "POST",
      body: new FormData($("#save-form")),
      headers: { Accept: "application/json" },
    });
    let body = null;
    try {
      body = await res.json();
    } catch (e) {
      body = null;
    }
    if (res.ok && body && body.ok) {
      result = { ok: true, redirect: body.redirect };
    } else {
      result = { ok: false, error: (body && body.error) || `Úpravy se nepodařilo uložit (kód ${res.status}). Text zůstal v editoru.` };
    }
  } catch (e) {
    result = { ok: false, error: "Úpravy se nepodařilo uložit: server neodpovídá. Text zůstal v editoru." };
  }
  saving = false;
  $("#save-btn").disabled = false;
  $("#save-export-btn").disabled = false;
  if (result.ok) {
    setSubmitting(true);
    setDirty(false);
    reportUnsaved();
    if (!stay) location.href = result.redirect;
  } else {
    showSaveError(result.error);
  }
  return result;
}

// The desktop window asks before closing while the panel holds unsaved changes.
export function reportUnsaved() {
  const api = App.bridge && App.bridge();
  if (api && api.set_unsaved) api.set_unsaved(dirty && editable);
}

// Called by the desktop window when the writer chose "save" in its closing dialog.
export async function saveForClose() {
  const result = await save(false, true);
  const api = App.bridge && App.bridge();
  if (api && api.close_after_save) api.close_after_save(result.ok, result.ok ? "" : result.error);
  return result;
}

function exec(cmd) {
  editor.focus();
  document.execCommand(cmd, false, null);
  markDirty();
  updateToolbar();
}

// The alignment buttons show the alignment the caret's paragraph is laid out with, whatever
// set it (its own, the file's style, the page's default), the same in either engine.
const ALIGN_OF = { justifyLeft: ["left", "start"], justifyCenter: ["center"], justifyRight: ["right", "end"], justifyFull: ["justify"] };
function caretAlignment() {
  const sel = document.getSelection();
  const p = sel && sel.rangeCount ? paragraphOf(sel.anchorNode) : null;
  return p ? getComputedStyle(p).textAlign : null;
}

function updateToolbar() {
  const align = caretAlignment();
  $$(".tool[data-cmd]").forEach((b) => {
    let on = false;
    try {
      const names = ALIGN_OF[b.dataset.cmd];
      on = names ? !!align && names.includes(align) : document.queryCommandState(b.dataset.cmd);
    } catch (e) {
      on = false;
    }
    b.classList.toggle("active", on);
    b.setAttribute("aria-pressed", on ? "true" : "false");
  });
}

export function initEditor() {
  if (!editable) return;
  try {
    document.execCommand("defaultParagraphSeparator", false, "p");
    document.execCommand("styleWithCSS", false, false);
  } catch (e) {
    /* older engines: defaults are fine */
  }
  editor.addEventListener("beforeinput", fixContexts);
  editor.addEventListener("input", () => {
    markDirty();
    dropBoxes();
  });
  $$(".tool[data-cmd]").forEach((b) => {
    if (b.disabled) return;
    b.addEventListener("mousedown", (e) => e.preventDefault());
    b.addEventListener("click", () => exec(b.dataset.cmd));
  });
  // The toolbar's state follows the caret once per frame, however many moves a keystroke makes.
  let toolbarFrame = 0;
  document.addEventListener("selectionchange", () => {
    keepCaretRendered();
    if (toolbarFrame) return;
    toolbarFrame = requestAnimationFrame(() => {
      toolbarFrame = 0;
      const sel = document.getSelection();
      if (sel && editor.contains(sel.anchorNode)) updateToolbar();
    });
  });
  $("#save-btn").addEventListener("click", () => save(false));
  $("#save-export-btn").addEventListener("click", () => save(true));
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    const k = e.key.toLowerCase();
    if (k === "s") {
      e.preventDefault();
      save(false);
    } else if ((k === "b" || k === "i") && editor.contains(e.target)) {
      e.preventDefault();
      if (!formattingDisabled()) exec(k === "b" ? "bold" : "italic");
    }
  });
  window.addEventListener("beforeunload", (e) => {
    if (dirty && !submitting) {
      e.preventDefault();
      e.returnValue = "";
    }
  });
  window.addEventListener("resize", dropBoxes);
}
