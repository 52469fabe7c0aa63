/* Manuscript page: in-place editing, findings, spelling suggestions, whitelist, export. */
(function () {
  "use strict";
  const App = window.App;
  const { $, $$ } = App;

  let page, editor, wrap, layer, id, editable;
  let dirty = false;
  let saving = false;
  const formattingDisabled = () => !!$(".tool[data-cmd][disabled]");
  let submitting = false;

  // --- positions in the rendered text -----------------------------------------------------
  // A finding addresses its paragraph by the index of its <p> among all <p> of the panel and
  // a code-point offset within that paragraph's text, where a rendered line break (<br>)
  // stands for the one "\n" of the plain text.
  // Indexed once and again only after an edit, so a jump costs the same in any length of text.
  let paraIndex = null;
  function paragraphs() {
    // A note that the stored file could not be read stands before the text, not in it.
    if (!paraIndex) paraIndex = editor.querySelectorAll("p:not(.read-error)");
    return paraIndex;
  }

  function cpLength(s) {
    let n = 0;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c < 0xd800 || c > 0xdbff) n++;
    }
    return n;
  }

  // UTF-16 index of the `cp`-th code point of s (or s.length).
  function cpToIndex(s, cp) {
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

  function rangeFor(paraIndex, offset, length) {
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

  function num(v) {
    return v === undefined || v === null || v === "" ? null : parseInt(v, 10);
  }

  // The stretches highlighted now. Paragraphs far from the view wait unrendered at an estimated
  // height; when those above a highlight are laid out, its boxes move with the text.
  let activeFinding = null;
  let shown = [];
  let jumpTarget = null;
  let jumpUntil = 0;
  function clearHighlights() {
    shown = [];
    jumpTarget = null;
    if (layer.firstChild) layer.textContent = "";
    if (activeFinding) activeFinding.classList.remove("active");
    activeFinding = null;
  }

  function setActive(li) {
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
  function textResized() {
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
  function highlight(pos) {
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
  function findingPosition(li) {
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
  function goToPosition(para, offset) {
    const p = paragraphs()[para];
    if (!p) return;
    const text = p.textContent;
    const from = cpToIndex(text, offset || 0);
    const m = /^[^\s.,;:!?„“"”…]+/u.exec(text.slice(from));
    highlight({ para, offset: offset || 0, length: m ? cpLength(m[0]) : 1 });
  }

  // --- findings ------------------------------------------------------------------------------
  // The server sends each group's heading and count as markup and its findings once, as JSON
  // (rows of [category, text, context, note, para, offset, start, end, prev_para, prev_offset,
  // prev_len, key, suggestion] with categories and notes as indexes into `strings`). A group's
  // list is built when it is opened, the others while the writer reads.
  let findingsData = { strings: [], groups: [] };

  function esc(v) {
    if (v === null || v === undefined) return "";
    return String(v).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
  }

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
  function fixContexts() {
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
  function buildGroup(details, limit) {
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

  function allGroups() {
    return $$(".groups details.group[data-group]");
  }

  // The remaining lists in small pieces while the browser is idle, so typing and scrolling
  // stay smooth meanwhile.
  const idle = window.requestIdleCallback
    ? (fn) => window.requestIdleCallback(fn, { timeout: 1000 })
    : (fn) => setTimeout(() => fn({ timeRemaining: () => 8 }), 0);
  function buildRemainingGroups(done) {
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
  function updateCount(details) {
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

  function matchCase(model, word) {
    if (model && model[0] !== model[0].toLowerCase()) return word.charAt(0).toUpperCase() + word.slice(1);
    return word;
  }

  // Replaces the text of a range with `text`, keeping the formatting of its start.
  function replaceRange(range, text) {
    fixContexts();
    range.deleteContents();
    range.insertNode(document.createTextNode(text));
    editor.normalize();
    markDirty();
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

  // The thesaurus is large and serves only the repetitions' lists: it comes after the page is
  // ready, and lists built before it get their synonyms when it arrives.
  let synonymsLoad = null;
  function loadSynonyms() {
    if (window.SKRIBON_SYNONYMA) return Promise.resolve();
    // The server sends the listed words' synonyms already in their forms; the whole thesaurus is
    // fetched only when it could not.
    const offered = findingsData && findingsData.synonyms;
    if (!synonymsLoad)
      synonymsLoad = (offered
        ? Promise.resolve()
        : new Promise((resolve) => {
            const s = document.createElement("script");
            s.src = "/static/synonyms_cs.js" + assetVersion;
            s.onload = s.onerror = () => resolve();
            document.head.appendChild(s);
          })
      ).then(
        () =>
          new Promise((resolve) => {
            // Thousands of repetitions get their synonyms a slice at a time between keystrokes.
            const lists = $$(".groups ul.findings");
            const step = (deadline) => {
              while (lists.length && deadline.timeRemaining() > 2) {
                if (fillSynonyms(lists[0], 100)) lists.shift();
              }
              if (lists.length) idle(step);
              else resolve();
            };
            idle(step);
          })
      );
    return synonymsLoad;
  }
  const assetVersion = (() => {
    const me = document.currentScript && document.currentScript.src;
    const at = me ? me.indexOf("?") : -1;
    return at >= 0 ? me.slice(at) : "";
  })();

  // Gives up to `limit` repetitions of the list their synonyms (all without a limit); true when
  // none is left without.
  function fillSynonyms(root, limit) {
    const offers = findingsData && findingsData.synonyms;
    const table = window.SKRIBON_SYNONYMA;
    if (!offers && !table) return true;
    const waiting = root.querySelectorAll(".finding[data-category='opakovani']:not([data-synonyms])");
    const items = limit ? Array.prototype.slice.call(waiting, 0, limit) : Array.from(waiting);
    items.forEach((li) => {
      li.dataset.synonyms = "1";
      const word = li.dataset.word || "";
      const offer = offers ? offers[word.toLowerCase()] : { words: table[word.toLowerCase()] };
      const list = offer && offer.words;
      if (!list || !list.length) return;
      const box = li.querySelector(".finding-synonyms");
      box.append("Zkuste: ");
      list.forEach((syn, i) => {
        // A synonym the dictionary could not put in the word's form says so.
        const base = !!(offer.base && offer.base[i]);
        const b = document.createElement("button");
        b.type = "button";
        b.className = "syn" + (base ? " syn-base" : "");
        b.tabIndex = -1;
        b.textContent = syn;
        if (base) b.dataset.note = "základní tvar";
        b.title = (editable ? `Nahradit „${word}“ slovem „${syn}“` : syn) + (base ? " (v základním tvaru, upravte ho)" : "");
        if (editable)
          b.addEventListener("click", () => {
            const pos = findingPosition(li);
            const range = rangeFor(pos.para, pos.offset, pos.length);
            if (!range || range.toString() !== word) {
              App.toast("Slovo na tomto místě se mezitím změnilo.");
              return;
            }
            replaceRange(range, matchCase(word, syn));
            li.classList.add("leaving");
            setTimeout(() => li.remove(), 250);
            if (window.Skribon) window.Skribon.react("replaced");
          });
        box.appendChild(b);
      });
      box.hidden = false;
    });
    return waiting.length <= items.length;
  }

  // Scene breaks (* * *, —, #) stand centred, as a reader expects them.
  function markSceneBreaks() {
    const re = /^[*\-–—#•·]+(?:\s+[*\-–—#•·]+)*$/;
    paragraphs().forEach((p) => {
      if (re.test(p.textContent.trim())) p.classList.add("scene-break");
    });
  }

  function initFindings() {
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

  function hasRepetitions() {
    const at = findingsData.strings.indexOf("opakovani");
    return at >= 0 && findingsData.groups.some((g) => g && g.rows && g.rows.some((r) => r[0] === at));
  }

  // --- keyboard in the finding lists -------------------------------------------------------------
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

  function initKeyboard() {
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

  // --- spelling pop-over ---------------------------------------------------------------------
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

  function initSpelling() {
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

  // --- the text in blocks ------------------------------------------------------------------------
  // The browser works on every frame for each element it skips while off screen (where it is,
  // whether it came near): for a novel's thousands of paragraphs a jump to a finding cost twice
  // what it cost in a short story. So the paragraphs go in blocks of at most BLOCK, and only the
  // blocks are skipped. Chapter headings stay outside the blocks, always laid out, for the chapter
  // bar to watch. The save takes the blocks apart again; the server never sees them.
  const BLOCK = 40;
  function isBlock(n) {
    return n.nodeType === Node.ELEMENT_NODE && n.classList.contains("text-block");
  }
  function groupParagraphs() {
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
  function panelHtml(root) {
    let html = "";
    root.childNodes.forEach((n) => {
      if (isBlock(n)) html += panelHtml(n);
      else if (n.nodeType === Node.ELEMENT_NODE) html += n.outerHTML;
      else if (n.nodeType === Node.TEXT_NODE) html += esc(n.data);
    });
    return html;
  }

  // --- editing -------------------------------------------------------------------------------
  // The paragraphs holding the selection's ends are always rendered: typing into one the browser
  // left unrendered (far from the view, the caret put there by a script) would put the text at
  // its start.
  let caretParas = [];
  function paragraphOf(node) {
    if (!node || !editor.contains(node)) return null;
    while (node && node !== editor && node.nodeName !== "P") node = node.parentNode;
    return node && node !== editor ? node : null;
  }
  // What the browser skips: the paragraph's block, or the paragraph outside any.
  function skipped(p) {
    return p.parentNode && isBlock(p.parentNode) ? p.parentNode : p;
  }
  function releaseCaretParas() {
    caretParas.forEach((p) => {
      const el = skipped(p);
      el.style.removeProperty("content-visibility");
      if (!el.getAttribute("style")) el.removeAttribute("style");
    });
    caretParas = [];
  }
  function keepCaretRendered() {
    const sel = document.getSelection();
    const ends = sel && sel.rangeCount ? [paragraphOf(sel.anchorNode), paragraphOf(sel.focusNode)] : [];
    const paras = ends.filter((p, i) => p && ends.indexOf(p) === i);
    if (paras.length === caretParas.length && paras.every((p, i) => p === caretParas[i])) return;
    releaseCaretParas();
    paras.forEach((p) => skipped(p).style.setProperty("content-visibility", "visible"));
    caretParas = paras;
  }

  function markDirty() {
    paraIndex = null;
    if (!editable) return;
    const was = dirty;
    dirty = true;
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
      submitting = true;
      dirty = false;
      reportUnsaved();
      if (!stay) location.href = result.redirect;
    } else {
      showSaveError(result.error);
    }
    return result;
  }

  // The desktop window asks before closing while the panel holds unsaved changes.
  function reportUnsaved() {
    const api = App.bridge && App.bridge();
    if (api && api.set_unsaved) api.set_unsaved(dirty && editable);
  }

  // Called by the desktop window when the writer chose "save" in its closing dialog.
  async function saveForClose() {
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

  function initEditor() {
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
      shown = [];
      if (layer.firstChild) layer.textContent = "";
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
    window.addEventListener("resize", () => {
      shown = [];
      layer.textContent = "";
    });
  }

  // --- export ------------------------------------------------------------------------------------
  function suggestedFilename() {
    let name = (page.dataset.name || "").replace(/[<>:"/\\|?*\x00-\x1f]/g, "_").trim().replace(/^\.+|\.+$/g, "");
    if (!name) name = "rukopis";
    return name + "." + (page.dataset.fileType || "docx");
  }

  async function exportManuscript(waitMs) {
    const api = await App.whenBridge(waitMs || 0);
    if (!api) {
      // No desktop window: the browser downloads the newest version.
      location.href = `/manuscripts/${id}/export`;
      if (window.Skribon) window.Skribon.react("export");
      return;
    }
    try {
      const res = App.bridgeResult(await api.export_manuscript(parseInt(id, 10), suggestedFilename()));
      if (res.ok) {
        App.toast("Rukopis uložen: " + res.path);
        if (window.Skribon) window.Skribon.react("export");
      } else if (res.error === "cancelled") {
        App.toast("Export zrušen.");
      } else if (res.error === "not_found") {
        App.toast("Rukopis už neexistuje.", true);
      } else {
        App.toast("Export se nezdařil: " + res.error, true);
        if (window.Skribon) window.Skribon.react("export_failed");
      }
    } catch (e) {
      App.toast("Export se nezdařil: " + (e && e.message ? e.message : e), true);
    }
  }

  // --- tabs, welcome, uploads -------------------------------------------------------------------
  function showTab(which) {
    const text = which === "text";
    $("#tab-text").setAttribute("aria-selected", text ? "true" : "false");
    $("#tab-overview").setAttribute("aria-selected", text ? "false" : "true");
    $("#tab-text").tabIndex = text ? 0 : -1;
    $("#tab-overview").tabIndex = text ? -1 : 0;
    $("#panel-text").hidden = !text;
    $("#panel-overview").hidden = text;
    if (!text && window.Overview) window.Overview.load(id);
  }

  function initTabs() {
    const tabs = [$("#tab-text"), $("#tab-overview")];
    tabs.forEach((t, i) => {
      t.addEventListener("click", () => showTab(i === 0 ? "text" : "overview"));
      t.addEventListener("keydown", (e) => {
        if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
          const other = tabs[1 - i];
          other.focus();
          other.click();
        }
      });
    });
  }

  function initMisc() {
    // Back from the settings (own words, the dictionary for all manuscripts) the browser may
    // show this page as it was left; without unsaved edits it is fetched again, so its marks,
    // counts and lists follow what changed there.
    window.addEventListener("pageshow", (e) => {
      if (e.persisted && !dirty) location.reload();
    });
    const welcome = $("#welcome-dismiss");
    if (welcome)
      welcome.addEventListener("click", async () => {
        try {
          await App.post("/welcome/dismiss");
        } catch (e) {
          /* shown again next time; nothing lost */
        }
        $("#welcome").remove();
        if (window.Skribon) window.Skribon.react("tip");
      });
    if (parseInt(page.dataset.versions, 10) < 2) {
      $("#diff-link").hidden = true;
      $$(".version-compare").forEach((a) => (a.hidden = true));
    }
    $("#export-link").addEventListener("click", (e) => {
      if (App.bridge()) {
        e.preventDefault();
        exportManuscript();
      }
    });
    const vfile = $("#version-file");
    vfile.addEventListener("change", () => {
      if (!vfile.files.length) return;
      if (dirty && !window.confirm("Máte neuložené změny. Nahráním nové verze o ně přijdete. Pokračovat?")) {
        vfile.value = "";
        return;
      }
      submitting = true;
      App.uploadWithProgress($("#version-form"), $("#version-progress"));
    });
    $$(".state-restore").forEach((f) =>
      f.addEventListener("submit", (e) => {
        if (dirty && !window.confirm("Máte neuložené změny. Obnovením dřívějšího stavu o ně přijdete. Pokračovat?")) {
          e.preventDefault();
          return;
        }
        submitting = true;
      })
    );
    reportUnsaved();
    if (App.query.get("error") === "nepodporovany_format") $("#format-error").hidden = false;
    const wantsExport = App.query.get("export") === "1";
    App.dropQueryKeys(["export", "skribon_event"]);
    if (wantsExport) exportManuscript(1500);
  }

  document.addEventListener("DOMContentLoaded", () => {
    page = $("#manuscript-page");
    if (!page) return;
    editor = $("#editor");
    wrap = $("#paper-wrap");
    layer = $("#hl-layer");
    groupParagraphs();
    // The highlight layer spans the whole text; contained, a box added to it is laid out and
    // painted alone instead of with the text.
    layer.style.contain = "strict";
    if (window.ResizeObserver) new ResizeObserver(textResized).observe(editor);
    id = page.dataset.id;
    editable = page.dataset.editable === "1";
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
          if (hasRepetitions()) idle(() => loadSynonyms().then(settled));
          else settled();
        });
      }, 0)
    );
  });

  window.Manuscript = { goToPosition, highlight, showTab, saveForClose, hasUnsavedChanges: () => dirty && editable };
})();
