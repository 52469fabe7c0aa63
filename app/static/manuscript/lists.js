/* The finding lists: built from the page's JSON island, dismissing, certain fixes. */
import { App, $, $$, editor, id, editable, esc, num, idle } from "./state.js";
import { paragraphs, cpLength, rangeFor } from "./text.js";
import { clearHighlights, setActive, highlight, findingPosition } from "./highlight.js";
import { fillSynonyms } from "./thesaurus.js";
import { keepCaretRendered } from "./blocks.js";
import { markDirty, replaceRange } from "./editor.js";

// The server sends each group's heading and count as markup and its findings once, as JSON
// (rows of [category, text, context, note, para, offset, start, end, prev_para, prev_offset,
// prev_len, key, suggestion] with categories and notes as indexes into `strings`). A group's
// list is built when it is opened, the others while the writer reads.
export let findingsData = { strings: [], groups: [] };

function findingKey(row, category) {
  if (row[11] !== null && row[11] !== undefined) return row[11];
  const n = (v) => (v === null || v === undefined ? "None" : String(v));
  return `${category}|${n(row[4])}|${n(row[5])}|${row[1]}`;
}

// Paragraph texts as code points (a rendered line break is "\n"), kept while lists are built.
let paraTexts = new Map();
function paragraphCodePoints(index) {
  let cps = paraTexts.get(index);
  if (cps) return cps;
  const p = paragraphs()[index];
  let text = "";
  if (p) {
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    let node;
    while ((node = walker.nextNode())) {
      if (node.nodeType === Node.TEXT_NODE) text += node.data;
      else if (node.nodeName === "BR") text += "\n";
    }
  }
  // Without surrogate pairs (Czech prose) a string's own indexes count code points.
  cps = /[\ud800-\udfff]/.test(text) ? Array.from(text) : text;
  if (paraTexts.size > 2000) paraTexts = new Map();
  paraTexts.set(index, cps);
  return cps;
}

// Most contexts come as a number, the radius of a window around the finding in its paragraph
// (-1: the paragraph itself), and are made here from the text the page shows, as the analyses
// make them: line breaks as spaces, "…" where more text goes on before or after the window.
function findingContext(row) {
  const radius = row[2];
  if (typeof radius !== "number") return row[2];
  const para = row[4];
  const cps = paragraphCodePoints(para);
  const from = radius < 0 ? 0 : Math.max(0, row[5] - radius);
  const to = radius < 0 ? cps.length : Math.min(cps.length, row[5] + (row[7] - row[6]) + radius);
  const part = typeof cps === "string" ? cps.slice(from, to) : cps.slice(from, to).join("");
  if (radius < 0) return part;
  const before = from > 0 || para > 0;
  const after = to < cps.length || para < findingsData.last_para;
  return (before ? "…" : "") + part.replace(/\n/g, " ") + (after ? "…" : "");
}

// Before the first change to the text, the contexts of lists not built yet are made from the
// text as it was analysed.
let contextsFixed = false;
export function fixContexts() {
  if (contextsFixed) return;
  contextsFixed = true;
  allGroups().forEach((details) => {
    if (details.dataset.built) return;
    const rows = groupRows(details).rows;
    for (let i = details._built || 0; i < rows.length; i++) rows[i][2] = findingContext(rows[i]);
  });
  paraTexts = new Map();
}

function findingHtml(row, grammar) {
  const strings = findingsData.strings;
  const category = strings[row[0]];
  const text = esc(row[1]);
  const attrs =
    `data-category="${esc(category)}" data-key="${esc(findingKey(row, category))}" data-para="${esc(row[4])}" ` +
    `data-offset="${esc(row[5])}" data-start="${esc(row[6])}" data-end="${esc(row[7])}"` +
    (grammar ? "" : ` data-prev-para="${esc(row[8])}" data-prev-offset="${esc(row[9])}" data-prev-len="${esc(row[10])}"`) +
    ` data-word="${text}"`;
  const go =
    `<button type="button" class="finding-go" title="Ukázat v textu" tabindex="-1"><span class="finding-text">${text}</span>` +
    `<span class="finding-context">${esc(findingContext(row))}</span><span class="finding-note">${esc(strings[row[3]])}</span></button>`;
  let extra = '<span class="finding-synonyms" hidden></span>';
  if (grammar) {
    const fix = row[12];
    extra = "";
    if (fix !== null && fix !== undefined && fix !== "")
      extra = editable
        ? `<span class="finding-synonyms finding-fixes">Opravit na: <button type="button" class="syn finding-fix" tabindex="-1" data-fix="${esc(fix)}" title="Nahradit v textu „${text}“ za „${esc(fix)}“">${esc(fix)}</button></span>`
        : `<span class="finding-synonyms finding-fixes">Správně: ${esc(fix)}</span>`;
  }
  const x = `<button type="button" class="finding-dismiss" tabindex="-1" title="Skrýt tento nález natrvalo" aria-label="Skrýt nález: ${text}">✕</button>`;
  return `<li class="finding" ${attrs}>${go}${extra}${x}</li>`;
}

function groupRows(details) {
  const g = findingsData.groups[parseInt(details.dataset.group, 10)];
  return g || { rows: [], grammar: false };
}

// Adds up to `limit` more of the group's findings to its list (all of them without a limit);
// true once the list is complete.
export function buildGroup(details, limit) {
  if (!details || details.dataset.built) return true;
  const g = groupRows(details);
  const ul = details.querySelector("ul.findings");
  const from = details._built || 0;
  const to = limit ? Math.min(g.rows.length, from + limit) : g.rows.length;
  if (ul && to > from) {
    let html = "";
    for (let i = from; i < to; i++) html += findingHtml(g.rows[i], g.grammar);
    ul.insertAdjacentHTML("beforeend", html);
    fillSynonyms(ul);
  }
  details._built = to;
  if (to < g.rows.length) return false;
  details.dataset.built = "1";
  return true;
}

export function allGroups() {
  return $$(".groups details.group[data-group]");
}

// The remaining lists in small pieces while the browser is idle, so typing and scrolling
// stay smooth meanwhile.
export function buildRemainingGroups(done) {
  const pending = allGroups().filter((d) => !d.dataset.built);
  const step = (deadline) => {
    while (pending.length && deadline.timeRemaining() > 2) {
      if (buildGroup(pending[0], 150)) pending.shift();
    }
    if (pending.length) idle(step);
    else if (done) done();
  };
  idle(step);
}

function loadFindingsData() {
  const island = document.getElementById("findings-data");
  if (!island) return;
  try {
    const parsed = JSON.parse(island.textContent);
    if (parsed && Array.isArray(parsed.groups)) findingsData = parsed;
  } catch (e) {
    App.toast("Nálezy se nepodařilo načíst – obnovte prosím stránku.", true);
  }
}

// One finding fewer in the group (its list may still be being built, so it is not counted).
export function updateCount(details) {
  if (!details) return;
  const left = details.dataset.left !== undefined ? parseInt(details.dataset.left, 10) : groupRows(details).rows.length;
  const n = Math.max(0, left - 1);
  details.dataset.left = String(n);
  const badge = details.querySelector(".count");
  if (badge) badge.textContent = App.formatNumber(n);
  if (n === 0) {
    details.classList.add("group-empty");
    if (!details.querySelector(".empty")) {
      const p = document.createElement("p");
      p.className = "empty";
      p.textContent = "Tady je všechno v pořádku.";
      details.appendChild(p);
    }
  }
}

async function dismiss(li) {
  const key = li.dataset.key;
  const details = li.closest("details");
  try {
    await App.post(`/manuscripts/${id}/dismiss`, { key });
  } catch (e) {
    App.toast("Nález se nepodařilo skrýt: " + e.message, true);
    return;
  }
  const next = li.nextElementSibling || li.previousElementSibling;
  clearHighlights();
  li.classList.add("leaving");
  setTimeout(() => {
    li.remove();
    updateCount(details);
    const focusTarget = next && next.querySelector(".finding-go");
    if (focusTarget) focusTarget.focus();
  }, 250);
  if (window.Skribon && Math.random() < 0.5) window.Skribon.react("dismiss");
}

export function initFindings() {
  loadFindingsData();
  // The largest group (the server sends them sorted) starts open.
  const first = $(".groups details.group:not(.group-empty)");
  if (first) {
    buildGroup(first);
    first.open = true;
  }
  allGroups().forEach((d) => d.addEventListener("toggle", () => d.open && buildGroup(d)));
  document.addEventListener("click", (e) => {
    const go = e.target.closest(".finding-go");
    if (go) {
      const li = go.closest(".finding");
      const pos = findingPosition(li);
      if (pos.para === null) {
        App.toast("Tento postřeh se týká celého textu, nemá jedno místo.");
        return;
      }
      if (highlight(pos)) setActive(li);
      return;
    }
    const fix = e.target.closest(".finding-fix");
    if (fix) {
      applyFix(fix.closest(".finding"), fix.dataset.fix || "");
      return;
    }
    const x = e.target.closest(".finding-dismiss");
    if (x) dismiss(x.closest(".finding"));
  });
  const total = findingsData.groups.reduce((n, g) => n + ((g && g.rows && g.rows.length) || 0), 0);
  if (window.Skribon && window.Skribon.ready)
    window.Skribon.ready.then(() => {
      if (App.query.get("skribon_event")) return;
      if (total === 0) window.Skribon.react("no_findings");
      else if (total > 40 && Math.random() < 0.5) window.Skribon.react("many_findings");
    });
}

export function hasRepetitions() {
  const at = findingsData.strings.indexOf("opakovani");
  return at >= 0 && findingsData.groups.some((g) => g && g.rows && g.rows.some((r) => r[0] === at));
}

// A grammar finding's certain correction, typed into the panel as the writer would type it:
// unsaved, and undone with Ctrl+Z. Later findings of the same paragraph move with the text.
function applyFix(li, fix) {
  const pos = findingPosition(li);
  const range = pos.para === null ? null : rangeFor(pos.para, pos.offset, pos.length);
  const word = li.dataset.word || "";
  if (!range || range.toString() !== word) {
    App.toast("Text na tomto místě se mezitím změnil.");
    return;
  }
  fixContexts();
  editor.focus();
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  keepCaretRendered();
  let typed = false;
  try {
    typed = document.execCommand("insertText", false, fix);
  } catch (e) {
    typed = false;
  }
  if (!typed) replaceRange(range, fix);
  markDirty();
  const shift = cpLength(fix) - cpLength(word);
  $$(".finding").forEach((other) => {
    if (other === li || num(other.dataset.para) !== pos.para) return;
    const offset = num(other.dataset.offset);
    if (offset !== null && offset > pos.offset) other.dataset.offset = String(offset + shift);
  });
  const details = li.closest("details");
  clearHighlights();
  li.classList.add("leaving");
  setTimeout(() => {
    li.remove();
    updateCount(details);
  }, 250);
}
