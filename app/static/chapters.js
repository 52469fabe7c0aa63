/* Chapter navigator on the manuscript page: jump to a chapter, and the current chapter follows
   the scroll. The chapter table in the overview jumps the same way. */
(function () {
  "use strict";
  const { $, $$ } = window.App;

  document.addEventListener("DOMContentLoaded", () => {
    const rail = $("#chapter-rail");
    const editor = $("#editor");
    if (!editor) return;
    const links = $$("#chapter-list .chapter-link");
    const paras = links.map((a) => parseInt(a.dataset.para, 10));
    const toggle = $("#chapter-toggle");
    const list = $("#chapter-list");
    const now = $("#chapter-now");

    function setOpen(open) {
      if (!list || !toggle) return;
      list.hidden = !open;
      toggle.setAttribute("aria-expanded", open ? "true" : "false");
    }

    function jump(para) {
      const p = editor.querySelectorAll("p")[para];
      if (window.Manuscript && window.Manuscript.showTab) window.Manuscript.showTab("text");
      if (p) p.scrollIntoView({ block: "start" });
      setOpen(false);
    }

    $$(".chapter-link").forEach((a) => {
      a.addEventListener("click", (e) => {
        e.preventDefault();
        jump(parseInt(a.dataset.para, 10));
      });
    });
    if (!rail) return;
    // The bar sits just under the editing toolbar, which also stays at the top.
    const bar = $(".editor-toolbar");
    const fitUnderToolbar = () =>
      rail.style.setProperty("--toolbar-h", (bar ? bar.offsetHeight : 0) + "px");
    fitUnderToolbar();
    toggle.addEventListener("click", () => setOpen(list.hidden));
    document.addEventListener("keydown", (e) => {
      if (e.key === "Escape" && !list.hidden) setOpen(false);
    });

    // The current chapter is the last one whose first paragraph lies above the rail's lower edge.
    // The browser reports when a chapter's first paragraph crosses that line (its view reaches
    // from the line down past the text's end), so following the scroll measures nothing: a
    // measure in a scroll handler would lay out a whole novel once more after each far jump.
    const above = new Set();
    let shown = -1;
    function show() {
      let current = 0;
      above.forEach((i) => (current = Math.max(current, i)));
      if (current === shown) return;
      if (links[shown]) {
        links[shown].classList.remove("current");
        links[shown].removeAttribute("aria-current");
      }
      shown = current;
      if (links[current]) {
        links[current].classList.add("current");
        links[current].setAttribute("aria-current", "location");
        now.textContent = links[current].textContent;
      }
    }

    let observer = null;
    function observe() {
      if (observer) observer.disconnect();
      above.clear();
      if (!window.IntersectionObserver) return;
      // Where the rail's lower edge stands once the rail is stuck at the top.
      const edge = (parseFloat(getComputedStyle(rail).top) || 0) + rail.offsetHeight + 8;
      const chapterOf = new Map();
      observer = new IntersectionObserver(
        (entries) => {
          entries.forEach((e) => {
            const i = chapterOf.get(e.target);
            if (!e.isIntersecting || e.intersectionRatio < 1) above.add(i);
            else above.delete(i);
          });
          show();
        },
        { rootMargin: `${-Math.round(edge)}px 0px 100000% 0px`, threshold: [1] }
      );
      const ps = editor.querySelectorAll("p");
      paras.forEach((at, i) => {
        const p = ps[at];
        if (!p) return;
        chapterOf.set(p, i);
        observer.observe(p);
      });
    }
    // Paragraphs added or removed by an edit shift the chapters' first paragraphs (the text's
    // paragraphs sit in blocks, so the whole tree is watched).
    let again = 0;
    new MutationObserver(() => {
      clearTimeout(again);
      again = setTimeout(observe, 500);
    }).observe(editor, { childList: true, subtree: true });
    window.addEventListener("resize", () => {
      fitUnderToolbar();
      observe();
    });
    observe();
    show();
  });
})();
