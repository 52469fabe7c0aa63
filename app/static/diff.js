/* Comparison page: version pickers, signed deltas, and the switch for invisible characters. */
(function () {
  "use strict";
  const { $, $$ } = window.App;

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

    // Invisible characters (no-break spaces, tabs) are marked by the page; the switch only
    // makes their marks visible, and is remembered for the next comparison.
    const toggle = $("#show-invisibles");
    const diff = $("#paragraph-diff");
    if (toggle && diff) {
      const note = $("#inv-note");
      const apply = () => {
        diff.classList.toggle("show-invisibles", toggle.checked);
        if (note) note.hidden = toggle.checked;
      };
      try {
        toggle.checked = localStorage.getItem("skribon.diff.invisibles") === "1";
      } catch (e) { /* storage may be off */ }
      apply();
      toggle.addEventListener("change", () => {
        apply();
        try {
          localStorage.setItem("skribon.diff.invisibles", toggle.checked ? "1" : "0");
        } catch (e) { /* storage may be off */ }
      });
    }
  });
})();
