/* The spelling pop-over: suggestions and the whitelist. */
import { App, $, $$, editor, id, editable } from "./state.js";
import { clearHighlights } from "./highlight.js";
import { fixContexts } from "./lists.js";
import { markDirty } from "./editor.js";

let popMark = null;

function closePopover(returnFocus) {
  const pop = $("#spell-popover");
  pop.hidden = true;
  pop.textContent = "";
  if (returnFocus && popMark && editable) editor.focus();
  popMark = null;
}

function markWord(m) {
  return m.dataset.word || m.textContent;
}

// The words the text marks as possible typos, each once: the server answers which of them a
// new whitelist entry covers, its inflected forms included.
function markedForms() {
  const seen = new Set();
  $$("mark.spell-error:not(.spell-foreign)", editor).forEach((m) => seen.add(markWord(m)));
  return [...seen].join("\n");
}

// Unmarks every single-word mark of the covered forms (and of `word` in any case); the count
// of possible typos goes down by as many.
function unwrapMarks(word, covered) {
  const lower = word.toLowerCase();
  const forms = new Set(covered || []);
  let n = 0;
  $$("mark.spell-error:not(.spell-foreign)", editor).forEach((m) => {
    const w = markWord(m);
    if (forms.has(w) || w.toLowerCase() === lower) {
      m.replaceWith(document.createTextNode(m.textContent));
      n++;
    }
  });
  editor.normalize();
  return n;
}

function lowerSpellingCount(removed) {
  const stat = $("#stat-spelling");
  const current = App.parseNumber(stat && stat.textContent);
  if (!isNaN(current)) stat.textContent = App.formatNumber(Math.max(0, current - removed));
}

async function addToWhitelist(word, scope) {
  let added;
  try {
    added = await App.post(`/manuscripts/${id}/whitelist`, { word, scope, forms: markedForms() }, null, true);
  } catch (e) {
    App.toast("Slovo se nepodařilo přidat: " + e.message, true);
    return;
  }
  lowerSpellingCount(unwrapMarks(word, added && added.covered));
  listWhitelistEntry(word, scope, added && added.id);
  App.toast(`„${word}“ už nebudu označovat${scope === "global" ? " v žádném rukopisu" : ""}.`);
  if (window.Skribon) window.Skribon.react("whitelist");
}

// The new entry at the top of the manuscript's dictionary, with the remove form the server
// renders for the entries it lists.
function listWhitelistEntry(word, scope, entryId) {
  const list = $("#whitelist-list");
  if (!list) return;
  const empty = $("#whitelist-empty");
  if (empty) empty.remove();
  const li = document.createElement("li");
  li.dataset.word = word;
  const w = document.createElement("span");
  w.className = "wl-word";
  w.textContent = word;
  li.appendChild(w);
  if (scope === "global") {
    const s = document.createElement("span");
    s.className = "wl-scope";
    s.textContent = "všude";
    li.appendChild(s);
  }
  if (entryId) {
    li.dataset.id = String(entryId);
    const form = document.createElement("form");
    form.method = "post";
    form.action = `/manuscripts/${id}/whitelist/${entryId}/delete`;
    const x = document.createElement("button");
    x.type = "submit";
    x.className = "btn btn-icon";
    x.title = "Odebrat " + word;
    x.setAttribute("aria-label", "Odebrat slovo " + word);
    x.textContent = "✕";
    form.appendChild(x);
    li.appendChild(form);
  }
  list.prepend(li);
}

function menuButton(text, onClick) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", onClick);
  return b;
}

// The words of a foreign passage as the whitelist takes them: each once, two letters or more.
function passageWords(text) {
  const seen = new Set();
  const out = [];
  for (const w of text.match(/[\p{L}\p{M}\p{N}'’-]+/gu) || []) {
    const key = w.toLowerCase();
    if ([...w].length < 2 || seen.has(key)) continue;
    seen.add(key);
    out.push(w);
  }
  return out;
}

// Opens the pop-over under its mark, kept inside the window.
function showPopoverAt(pop, mark) {
  const r = mark.getBoundingClientRect();
  pop.style.left = Math.max(8, Math.min(window.scrollX + r.left, window.scrollX + document.documentElement.clientWidth - 330)) + "px";
  pop.style.top = window.scrollY + r.bottom + 6 + "px";
  pop.hidden = false;
}

// A foreign passage: all its words go to the whitelist with one click.
async function addPassageToWhitelist(mark, scope) {
  const words = passageWords(mark.dataset.word || mark.textContent);
  let added = 0;
  let covered = [];
  for (const word of words) {
    try {
      // The last answer knows every word of the passage.
      const last = added === words.length - 1;
      const answer = await App.post(`/manuscripts/${id}/whitelist`, last ? { word, scope, forms: markedForms() } : { word, scope }, null, true);
      if (answer && answer.covered) covered = answer.covered;
      listWhitelistEntry(word, scope, answer && answer.id);
      added++;
    } catch (e) {
      App.toast("Slovo „" + word + "“ se nepodařilo přidat: " + e.message, true);
      return;
    }
  }
  let removed = 0;
  if (mark.isConnected) {
    mark.replaceWith(document.createTextNode(mark.textContent));
    removed++;
  }
  removed += unwrapMarks(words[0] || "", covered);
  for (const word of words.slice(1)) removed += unwrapMarks(word);
  lowerSpellingCount(removed);
  const n = added;
  const noun = App.plural(n, "slovo", "slova", "slov");
  App.toast(`${App.formatNumber(n)} ${noun} úseku jsem přidal do slovníku${scope === "global" ? " všech rukopisů" : ""}.`);
  if (window.Skribon) window.Skribon.react("whitelist");
}

// The pop-over's menu: add to this manuscript's dictionary or to all, or close.
function whitelistMenu(verb, add) {
  const menu = document.createElement("div");
  menu.className = "menu";
  const adding = (scope) => () => {
    closePopover(false);
    add(scope);
  };
  menu.append(
    menuButton(`${verb} do slovníku tohoto rukopisu`, adding("manuscript")),
    menuButton(`${verb} do slovníku všech rukopisů`, adding("global")),
    menuButton("Zavřít", () => closePopover(true))
  );
  return menu;
}

function openPassagePopover(mark) {
  const pop = $("#spell-popover");
  popMark = mark;
  pop.textContent = "";
  const h = document.createElement("h3");
  h.textContent = `Cizojazyčný úsek „${mark.dataset.word || mark.textContent}“`;
  const menu = whitelistMenu("Přidat jeho slova", (scope) => addPassageToWhitelist(mark, scope));
  pop.append(h, menu);
  showPopoverAt(pop, mark);
  menu.querySelector("button").focus();
}

async function openPopover(mark) {
  if (mark.classList.contains("spell-foreign")) return openPassagePopover(mark);
  const pop = $("#spell-popover");
  popMark = mark;
  const word = mark.dataset.word || mark.textContent;
  pop.textContent = "";
  const h = document.createElement("h3");
  h.textContent = `Návrhy pro „${word}“`;
  const sugg = document.createElement("div");
  sugg.className = "sugg";
  sugg.textContent = "Hledám…";
  const menu = whitelistMenu("Přidat", (scope) => addToWhitelist(word, scope));
  pop.append(h, sugg, menu);
  showPopoverAt(pop, mark);
  menu.querySelector("button").focus();
  try {
    const res = await fetch("/spellcheck/suggest?word=" + encodeURIComponent(word), { headers: { Accept: "application/json" } });
    const data = await res.json();
    if (popMark !== mark) return;
    sugg.textContent = "";
    const list = (data && data.suggestions) || [];
    if (!list.length) sugg.textContent = "Žádné návrhy.";
    list.forEach((s) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = s;
      b.title = editable ? `Nahradit slovem „${s}“` : s;
      b.disabled = !editable;
      b.addEventListener("click", () => {
        fixContexts();
        mark.replaceWith(document.createTextNode(s));
        editor.normalize();
        markDirty();
        closePopover(true);
        lowerSpellingCount(1);
        if (window.Skribon && Math.random() < 0.4) window.Skribon.react("replaced");
      });
      sugg.appendChild(b);
    });
    const first = sugg.querySelector("button");
    if (first) first.focus();
  } catch (e) {
    sugg.textContent = "Návrhy se nepodařilo načíst.";
  }
}

export function initSpelling() {
  editor.addEventListener("click", (e) => {
    const mark = e.target.closest("mark.spell-error");
    if (mark) openPopover(mark);
  });
  document.addEventListener("mousedown", (e) => {
    const pop = $("#spell-popover");
    if (!pop.hidden && !pop.contains(e.target) && !e.target.closest("mark.spell-error")) closePopover(false);
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      if (!$("#spell-popover").hidden) closePopover(true);
      else clearHighlights();
    }
  });
  // Keyboard: Alt+Enter on a marked word opens its suggestions.
  editor.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.altKey) {
      const sel = window.getSelection();
      const node = sel && sel.anchorNode;
      const el = node && (node.nodeType === Node.TEXT_NODE ? node.parentElement : node);
      const mark = el && el.closest("mark.spell-error");
      if (mark) {
        e.preventDefault();
        openPopover(mark);
      }
    }
  });
}
