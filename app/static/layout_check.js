/* What the program draws over the page (the mascot and its bubble, the drawer's button, a notice:
   whatever is fixed to the window) must not cover text, a heading, a table or a control. The
   browser tests call SkribonLayout.overlaps(); the window test opens a page with ?layout_check,
   and the result is painted in a corner for its screenshot: green when nothing is covered,
   magenta (with the covered places outlined) when something is. */
(function () {
  "use strict";

  const CONTROLS = "a[href], button, input, select, textarea, summary, label, [role='button']";
  const TEXT = "p, h1, h2, h3, h4, h5, h6, li, dt, dd, td, th, caption, figcaption, legend, blockquote, pre";
  const MARK_ID = "layout-check-mark";

  function shown(el) {
    const st = getComputedStyle(el);
    return st.display !== "none" && st.visibility !== "hidden" && parseFloat(st.opacity) > 0.05;
  }

  function describe(el) {
    const name = el.tagName.toLowerCase() + (el.id ? "#" + el.id : "") +
      (el.classList.length ? "." + [...el.classList].join(".") : "");
    const text = (el.textContent || el.value || "").replace(/\s+/g, " ").trim().slice(0, 40);
    return text ? `${name} „${text}“` : name;
  }

  // The parts of the fixed layers the writer sees: a layer's visible children (the mascot's
  // figure and bubble, not the empty box around them), or the layer itself.
  function floatingParts() {
    const parts = [];
    const tops = [];
    const layers = [...document.body.querySelectorAll("*")].filter(
      (el) => el.id !== MARK_ID && getComputedStyle(el).position === "fixed" && shown(el)
    );
    layers.forEach((layer) => {
      if (layers.some((other) => other !== layer && other.contains(layer))) return;
      tops.push(layer);
      const kids = [...layer.children].filter((k) => shown(k));
      (kids.length ? kids : [layer]).forEach((el) => {
        const r = el.getBoundingClientRect();
        if (r.width >= 1 && r.height >= 1) parts.push({ el, rect: r });
      });
    });
    return { parts, layers: tops };
  }

  // Text by its lines, controls whole, within the window and not inside a fixed layer.
  function contentRects(layers) {
    const out = [];
    const h = window.innerHeight, w = window.innerWidth;
    const inView = (r) => r.width >= 1 && r.height >= 1 && r.bottom > 0 && r.top < h && r.right > 0 && r.left < w;
    document.body.querySelectorAll(CONTROLS + ", " + TEXT).forEach((el) => {
      if (layers.some((l) => l.contains(el))) return;
      const box = el.getBoundingClientRect();
      if (!inView(box) || !shown(el)) return;
      // A closed group's content is laid out when asked for its place, but not drawn.
      if (el.checkVisibility && !el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return;
      const closed = el.closest("details:not([open])");
      if (closed && !el.closest("summary")) return;
      if (el.matches(CONTROLS)) {
        out.push({ el, rect: box });
        return;
      }
      const range = document.createRange();
      range.selectNodeContents(el);
      for (const r of range.getClientRects()) if (inView(r)) out.push({ el, rect: r });
    });
    return out;
  }

  function overlaps() {
    const { parts, layers } = floatingParts();
    const found = [];
    contentRects(layers).forEach((c) => {
      parts.forEach((p) => {
        const a = p.rect, b = c.rect;
        const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (x > 1 && y > 1)
          found.push({
            floating: describe(p.el),
            content: describe(c.el),
            rect: { x: Math.max(a.left, b.left), y: Math.max(a.top, b.top), w: x, h: y },
          });
      });
    });
    return found;
  }

  function paint(found) {
    const old = document.getElementById(MARK_ID);
    if (old) old.remove();
    const mark = document.createElement("div");
    mark.id = MARK_ID;
    mark.style.cssText = "position:fixed;inset:0;pointer-events:none;z-index:99999";
    const dot = document.createElement("div");
    dot.style.cssText = `position:absolute;left:0;top:0;width:24px;height:24px;background:${found.length ? "#ff00ff" : "#00ff00"}`;
    mark.appendChild(dot);
    found.forEach((f) => {
      const box = document.createElement("div");
      box.style.cssText = `position:absolute;left:${f.rect.x}px;top:${f.rect.y}px;width:${f.rect.w}px;height:${f.rect.h}px;outline:3px solid #ff00ff`;
      mark.appendChild(box);
    });
    document.body.appendChild(mark);
  }

  const settle = (ms) => new Promise((r) => setTimeout(r, ms));

  // At the top of the page and half a window further down, each once the mascot has placed itself.
  async function checkPage() {
    const found = overlaps();
    window.scrollBy(0, Math.round(window.innerHeight / 2));
    await settle(800);
    found.push(...overlaps());
    window.scrollTo(0, 0);
    await settle(800);
    return found;
  }

  window.SkribonLayout = { overlaps, checkPage, paint };

  if (new URLSearchParams(location.search).has("layout_check")) {
    const run = async () => {
      await settle(2500);
      paint(await checkPage());
    };
    if (document.readyState === "complete") run();
    else window.addEventListener("load", run);
  }
})();
