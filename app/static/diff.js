/* Comparison page: version pickers, signed deltas, and the paragraph diff as removed/added blocks. */
(function () {
  "use strict";
  const { $, $$ } = window.App;

  // "@@ -3 +3,2 @@" -> readable Czech description of where the change lies.
  function describeHunk(line) {
    const m = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/.exec(line);
    if (!m) return line;
    const range = (start, count) => {
      const s = parseInt(start, 10);
      const c = count === undefined ? 1 : parseInt(count, 10);
      if (c === 0) return null;
      return c === 1 ? `odstavec ${s}` : `odstavce ${s}–${s + c - 1}`;
    };
    const before = range(m[1], m[2]);
    const after = range(m[3], m[4]);
    if (before && after) return `Dříve ${before}, nyní ${after}`;
    if (after) return `Přidáno: ${after}`;
    if (before) return `Odstraněno: dříve ${before}`;
    return line;
  }

  document.addEventListener("DOMContentLoaded", () => {
    const page = $("#diff-page");
    if (!page) return;
    const a = $("#pick-a");
    const b = $("#pick-b");
    if (a) a.value = page.dataset.a;
    if (b) b.value = page.dataset.b;

    $$(".delta").forEach((dd) => {
      const v = parseFloat(dd.dataset.delta);
      if (isNaN(v)) return;
      // The text is the server's Czech printing of the same number.
      const shown = dd.textContent.trim().replace(/^-/, "");
      if (v > 0) {
        dd.textContent = "+" + shown;
        dd.classList.add("up");
      } else if (v < 0) {
        dd.textContent = "−" + shown;
        dd.classList.add("down");
      }
    });

    $$("#paragraph-diff .diff-line").forEach((line) => {
      const text = line.textContent;
      if (text.startsWith("@@")) {
        line.classList.add("hunk");
        line.textContent = describeHunk(text);
      } else if (text.startsWith("-")) {
        line.classList.add("removed");
        line.textContent = text.slice(1);
        line.setAttribute("aria-label", "Odstraněno: " + text.slice(1));
      } else if (text.startsWith("+")) {
        line.classList.add("added");
        line.textContent = text.slice(1);
        line.setAttribute("aria-label", "Přidáno: " + text.slice(1));
      }
    });
  });
})();
