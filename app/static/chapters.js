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
    let pending = false;
    function update() {
      pending = false;
      const ps = editor.querySelectorAll("p");
      const edge = rail.getBoundingClientRect().bottom + 8;
      let current = 0;
      for (let i = 0; i < paras.length; i++) {
        const p = ps[paras[i]];
        if (p && p.getBoundingClientRect().top <= edge) current = i;
      }
      links.forEach((a, i) => a.classList.toggle("current", i === current));
      if (links[current]) {
        links[current].setAttribute("aria-current", "location");
        now.textContent = links[current].textContent;
      }
      links.forEach((a, i) => { if (i !== current) a.removeAttribute("aria-current"); });
    }
    const schedule = () => {
      if (!pending) {
        pending = true;
        requestAnimationFrame(update);
      }
    };
    window.addEventListener("scroll", schedule, { passive: true });
    document.addEventListener("scroll", schedule, { passive: true, capture: true });
    window.addEventListener("resize", () => {
      fitUnderToolbar();
      schedule();
    });
    update();
  });
})();
