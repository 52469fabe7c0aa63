/* Synonyms for repeated words, from the thesaurus loaded after the page is ready. */
import { App, $$, editable, idle } from "./state.js";
import { rangeFor } from "./text.js";
import { findingPosition } from "./highlight.js";
import { replaceRange } from "./editor.js";
import { findingsData } from "./lists.js";

function matchCase(model, word) {
  if (model && model[0] !== model[0].toLowerCase()) return word.charAt(0).toUpperCase() + word.slice(1);
  return word;
}

// The thesaurus is large and serves only the repetitions' lists: it comes after the page is
// ready, and lists built before it get their synonyms when it arrives. `assetVersion` is the
// page script's query ("?v=…"), so a new release does not take an old thesaurus from the cache.
let synonymsLoad = null;
export function loadSynonyms(assetVersion) {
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

// Gives up to `limit` repetitions of the list their synonyms (all without a limit); true when
// none is left without.
export function fillSynonyms(root, limit) {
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

