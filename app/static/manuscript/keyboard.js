/* Moving through the finding lists with the keyboard. */
import { App, $, editor, editable } from "./state.js";
import { rangeFor } from "./text.js";
import { clearHighlights, setActive, highlight, findingPosition } from "./highlight.js";
import { buildGroup } from "./lists.js";

// Each group is one tab stop (its heading); the arrow keys move through its findings and,
// left and right, through a finding's buttons. Enter on a finding puts the caret at its place
// in the text; Esc there comes back to the finding.
let returnFinding = null;

function focusables(li) {
  return Array.from(li.querySelectorAll("button")).filter((b) => !b.hidden && !b.closest("[hidden]"));
}

function focusFinding(li, button) {
  if (!li) return;
  const target = button || li.querySelector(".finding-go");
  if (target) target.focus();
}

function caretToFinding(li) {
  const pos = findingPosition(li);
  if (pos.para === null) {
    App.toast("Tento postřeh se týká celého textu, nemá jedno místo.");
    return;
  }
  if (!highlight(pos)) return;
  setActive(li);
  const range = rangeFor(pos.para, pos.offset, pos.length);
  if (!range) return;
  range.collapse(true);
  returnFinding = li;
  if (editable) editor.focus({ preventScroll: true });
  else {
    editor.tabIndex = -1;
    editor.focus({ preventScroll: true });
  }
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

export function initKeyboard() {
  const sidebar = $(".sidebar");
  if (!sidebar) return;
  sidebar.addEventListener("keydown", (e) => {
    const summary = e.target.closest("details.group > summary");
    if (summary) {
      const details = summary.parentElement;
      if ((e.key === "ArrowDown" || e.key === "ArrowUp") && details.open) {
        buildGroup(details);
        const items = details.querySelectorAll(".finding");
        if (!items.length) return;
        e.preventDefault();
        focusFinding(e.key === "ArrowDown" ? items[0] : items[items.length - 1]);
      }
      return;
    }
    const li = e.target.closest(".groups .finding");
    if (!li) return;
    if (e.key === "Enter" && e.target.classList.contains("finding-go")) {
      e.preventDefault();
      caretToFinding(li);
      return;
    }
    let next = null;
    if (e.key === "ArrowDown") next = li.nextElementSibling;
    else if (e.key === "ArrowUp") next = li.previousElementSibling;
    else if (e.key === "Home") next = li.parentElement.firstElementChild;
    else if (e.key === "End") next = li.parentElement.lastElementChild;
    if (next && next.classList.contains("finding")) {
      e.preventDefault();
      focusFinding(next);
    } else if (e.key === "ArrowUp" && !next) {
      e.preventDefault();
      li.closest("details").querySelector("summary").focus();
    } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      const buttons = focusables(li);
      const at = buttons.indexOf(e.target);
      const to = buttons[at + (e.key === "ArrowRight" ? 1 : -1)];
      if (to) {
        e.preventDefault();
        to.focus();
      }
    }
  });
  editor.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !returnFinding) return;
    if (!$("#spell-popover").hidden) return;
    if (!returnFinding.isConnected) {
      returnFinding = null;
      return;
    }
    e.preventDefault();
    e.stopPropagation();
    const li = returnFinding;
    returnFinding = null;
    clearHighlights();
    focusFinding(li);
  });
}
