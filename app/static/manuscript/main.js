/* Manuscript page: in-place editing, findings, spelling suggestions, whitelist, export.
   The entry module: sets the page up and offers it to the other scripts and the desktop window. */
import { $, editor, layer, dirty, editable, idle, bindPage } from "./state.js";
import { textResized, highlight, goToPosition } from "./highlight.js";
import { initFindings, buildRemainingGroups, hasRepetitions } from "./lists.js";
import { loadSynonyms } from "./thesaurus.js";
import { initKeyboard } from "./keyboard.js";
import { initSpelling } from "./spelling.js";
import { groupParagraphs, markSceneBreaks } from "./blocks.js";
import { initEditor, saveForClose } from "./editor.js";
import { showTab, initTabs, initMisc } from "./page.js";

// This page's script is loaded as "main.js?v=<release>"; the thesaurus is asked for with the same.
const assetVersion = new URL(import.meta.url).search;

// A module runs once the page is parsed but before DOMContentLoaded: waiting for it keeps the
// set-up after the shared scripts' own (app.js, the mascot's `ready`).
document.addEventListener("DOMContentLoaded", () => {
  const root = $("#manuscript-page");
  if (!root) return;
  bindPage(root);
  groupParagraphs();
  // The highlight layer spans the whole text; contained, a box added to it is laid out and
  // painted alone instead of with the text.
  layer.style.contain = "strict";
  if (window.ResizeObserver) new ResizeObserver(textResized).observe(editor);
  initTabs();
  markSceneBreaks();
  initFindings();
  initSpelling();
  initEditor();
  initKeyboard();
  initMisc();
  // Ready once the text, its marks, the counts and the open group have been painted; the
  // other lists and the thesaurus follow.
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (performance.mark) performance.mark("skribon-ready");
      document.documentElement.dataset.ready = "1";
      buildRemainingGroups(() => {
        document.documentElement.dataset.listsBuilt = "1";
        document.dispatchEvent(new Event("skribon:layout"));
        const settled = () => (document.documentElement.dataset.settled = "1");
        if (hasRepetitions()) idle(() => loadSynonyms(assetVersion).then(settled));
        else settled();
      });
    }, 0)
  );
});

// The overview and the chapter bar jump through this; the desktop window saves through it.
window.Manuscript = { goToPosition, highlight, showTab, saveForClose, hasUnsavedChanges: () => dirty && editable };
