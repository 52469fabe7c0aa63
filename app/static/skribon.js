/* Skribon, the mascot: a little ink creature that comments on what happens on the page.
   State (shown or hidden) lives on the server: GET /skribon/state, POST /skribon/toggle. */
(function () {
  "use strict";

  const IMG = "/static/avatars/skribon/skribon_";
  const POSES = { klid: "klid.png", radost: "radost.png", premysli: "premysli.png", uzasle: "uzasle.png", spi: "spi.png", mava: "mava.gif" };
  const MOOD = {
    uploaded: "radost", uploaded_typography: "radost", saved: "radost", export: "mava", export_failed: "uzasle", welcome: "mava", greeting: "mava",
    library_empty: "premysli", no_findings: "radost", many_findings: "premysli", dismiss: "klid", whitelist: "radost",
    replaced: "radost", tip: "premysli", overview: "premysli", diff: "premysli", night_on: "spi", night_off: "radost",
    sound_on: "radost", sound_off: "klid", idle: "spi", wake: "uzasle", hidden: "klid",
  };
  const IDLE_MS = 4 * 60 * 1000;

  let enabled = false;
  let bubbleTimer = null;
  let idleTimer = null;
  let sleeping = false;
  let lastQuip = "";

  const el = (id) => document.getElementById(id);

  function pick(kind) {
    const list = (window.SKRIBON_HLASKY || {})[kind] || [];
    if (!list.length) return "";
    let q = list[Math.floor(Math.random() * list.length)];
    if (q === lastQuip && list.length > 1) q = list[(list.indexOf(q) + 1) % list.length];
    lastQuip = q;
    return q;
  }

  function pose(name) {
    const img = el("skribon-img");
    if (img && POSES[name]) img.src = IMG + POSES[name];
  }

  function say(kind, text) {
    if (!enabled) return;
    const bubble = el("skribon-bubble");
    const quip = text || pick(kind);
    if (!bubble || !quip) return;
    pose(MOOD[kind] || "klid");
    bubble.textContent = quip;
    bubble.classList.add("show");
    // Placed without the bubble's entrance shift, where it will stand.
    bubble.style.transition = "none";
    place();
    bubble.style.transition = "";
    const box = el("skribon");
    box.classList.remove("jump");
    void box.offsetWidth;
    box.classList.add("jump");
    clearTimeout(bubbleTimer);
    bubbleTimer = setTimeout(() => {
      bubble.classList.remove("show");
      if (!sleeping) pose("klid");
      placeSoon();
    }, 7000);
  }

  // --- never over the text or a control -------------------------------------------------------
  // The figure and its bubble sit in a corner over the page. Where that corner holds text, a
  // heading, a table or a control, they move to another corner; where every corner does, the
  // figure keeps quiet (no bubble), then shrinks, and at last steps out of the way.
  const CONTROLS = "a[href], button, input, select, textarea, summary, label, .badge, [role='button'], [tabindex='0']";
  // Text counts by its lines, not its boxes: the empty end of a short line is free room.
  const TEXT = "p, h1, h2, h3, h4, h5, h6, li, dt, dd, td, th, caption, figcaption, legend, blockquote, pre";
  const PLACES = ["", "at-left", "at-top", "at-top at-left"];
  const SIZES = ["", "quiet", "tiny"];

  // Long stacks of blocks (the text's paragraphs, a finding list of thousands) are looked into
  // only where they cross the window, found by halving: the cost of placing the figure does not
  // grow with the text.
  const STACKS = "#editor, ul.findings";

  // The children of a stack that cross the window's height.
  function onScreenChildren(stack, h) {
    const kids = stack.children;
    let lo = 0, hi = kids.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (kids[mid].getBoundingClientRect().bottom <= 0) lo = mid + 1;
      else hi = mid;
    }
    const out = [];
    for (let i = lo; i < kids.length; i++) {
      const r = kids[i].getBoundingClientRect();
      if (r.top >= h && r.height > 0) break;
      out.push(kids[i]);
    }
    return out;
  }

  // The controls that can be on screen: the page outside the stacks (hidden parts and closed
  // groups skipped), and in each stack those of its on-screen children.
  function candidateControls(box) {
    const h = window.innerHeight;
    const found = [];
    const stacks = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT, (n) => {
      if (n === box || n.hidden) return NodeFilter.FILTER_REJECT;
      const parent = n.parentElement;
      if (parent && parent.tagName === "DETAILS" && !parent.open && n.tagName !== "SUMMARY") return NodeFilter.FILTER_REJECT;
      if (n.matches(STACKS)) {
        stacks.push(n);
        return NodeFilter.FILTER_REJECT;
      }
      return NodeFilter.FILTER_ACCEPT;
    });
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.matches(CONTROLS) || n.matches(TEXT)) found.push(n);
    stacks.forEach((stack) =>
      onScreenChildren(stack, h).forEach((child) => {
        if (child.matches(CONTROLS) || child.matches(TEXT)) found.push(child);
        child.querySelectorAll(CONTROLS + ", " + TEXT).forEach((c) => found.push(c));
      })
    );
    return found;
  }

  // The rectangles of an element the figure must not cover: a control whole, text by its lines.
  function rectsOf(el) {
    if (el.matches(CONTROLS) || !el.matches(TEXT)) return [el.getBoundingClientRect()];
    const range = document.createRange();
    range.selectNodeContents(el);
    return [...range.getClientRects()];
  }

  // The page's visible controls as rectangles: taken once per placing (the corners are fixed, so
  // the rectangles do not move while the figure tries them).
  function visibleControls(box) {
    const out = [];
    const h = window.innerHeight, w = window.innerWidth;
    candidateControls(box).forEach((c) => {
      const r = c.getBoundingClientRect();
      if (r.width < 1 || r.height < 1 || r.bottom <= 0 || r.top >= h || r.right <= 0 || r.left >= w) return;
      if (getComputedStyle(c).visibility === "hidden") return;
      rectsOf(c).forEach((q) => {
        if (q.width >= 1 && q.height >= 1 && q.bottom > 0 && q.top < h && q.right > 0 && q.left < w) out.push(q);
      });
    });
    return out;
  }

  // The figure bobs and hops a few pixels: it is measured where it rests (layout offsets, which
  // leave its animation out) and kept this far from everything, so no phase of its movement
  // touches what it avoided.
  const CLEARANCE = 10;
  function coversControl(box, controls) {
    const bubble = el("skribon-bubble");
    const at = box.getBoundingClientRect();
    const parts = [el("skribon-figure"), bubble]
      .filter((p) => p && p.offsetParent === box && (p !== bubble || bubble.classList.contains("show")))
      .map((p) => {
        const left = at.left + p.offsetLeft, top = at.top + p.offsetTop;
        return { left, top, right: left + p.offsetWidth, bottom: top + p.offsetHeight, width: p.offsetWidth, height: p.offsetHeight };
      })
      .filter((r) => r.width >= 1 && r.height >= 1);
    const c = CLEARANCE;
    return parts.some((m) =>
      controls.some((r) => r.left < m.right + c && m.left - c < r.right && r.top < m.bottom + c && m.top - c < r.bottom)
    );
  }

  let placing = false;
  function place() {
    const box = el("skribon");
    if (!box || box.hidden || placing) return;
    placing = true;
    const classes = ["tucked", ...SIZES, ...PLACES].join(" ").split(" ").filter(Boolean);
    const setTo = (size, place) => {
      box.classList.remove(...classes);
      (size + " " + place).split(" ").filter(Boolean).forEach((c) => box.classList.add(c));
    };
    setTo("", "");
    const controls = visibleControls(box);
    let found = false;
    for (const size of SIZES) {
      for (const p of PLACES) {
        setTo(size, p);
        if (!coversControl(box, controls)) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    // Even small it would sit on something: out of the way until the page scrolls.
    if (!found) setTo("tiny tucked", "");
    placing = false;
  }
  // Once the page has settled (scrolling stopped, a group opened).
  let placeTimer = null;
  function placeSoon() {
    clearTimeout(placeTimer);
    placeTimer = setTimeout(place, 120);
  }

  function show(on) {
    enabled = on;
    const box = el("skribon");
    if (box) box.hidden = !on;
    // The findings panel leaves the figure its corner (style.css).
    document.body.classList.toggle("skribon-on", on);
    if (on) placeSoon();
    const sw = el("skribon-toggle");
    if (sw) sw.setAttribute("aria-pressed", on ? "true" : "false");
  }

  function resetIdle() {
    if (sleeping) {
      sleeping = false;
      say("wake");
    }
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      sleeping = true;
      say("idle");
      pose("spi");
    }, IDLE_MS);
  }

  async function toggle() {
    try {
      const res = await fetch("/skribon/toggle", { method: "POST", headers: { Accept: "application/json" } });
      const data = await res.json();
      if (!data.enabled) {
        say("hidden");
        setTimeout(() => show(false), 1200);
      } else {
        show(true);
        say("greeting");
      }
      const sw = el("skribon-toggle");
      if (sw) sw.setAttribute("aria-pressed", data.enabled ? "true" : "false");
    } catch (e) {
      if (window.App) window.App.toast("Skribona se nepodařilo přepnout.", true);
    }
  }

  window.Skribon = {
    react: (kind, text) => say(kind, text),
    place,
    get enabled() {
      return enabled;
    },
    ready: null,
  };

  document.addEventListener("DOMContentLoaded", () => {
    const sw = el("skribon-toggle");
    if (sw) sw.addEventListener("click", toggle);
    const hide = el("skribon-hide");
    if (hide) hide.addEventListener("click", toggle);
    const fig = el("skribon-figure");
    if (fig) fig.addEventListener("click", () => say("tip"));
    ["keydown", "pointerdown", "scroll"].forEach((t) => document.addEventListener(t, resetIdle, { passive: true }));
    window.addEventListener("scroll", placeSoon, { passive: true });
    window.addEventListener("resize", placeSoon);
    document.addEventListener("toggle", placeSoon, true);
    // The manuscript page lays out its finding lists after it is shown; the corners change then.
    document.addEventListener("skribon:layout", placeSoon);
    // So do rows a page adds as they arrive (the revisions table) and anything else that grows.
    if (window.ResizeObserver) new ResizeObserver(placeSoon).observe(document.body);

    // Read now: the page's own script removes one-off query keys from the address.
    const event = new URLSearchParams(location.search).get("skribon_event");
    window.Skribon.ready = fetch("/skribon/state", { headers: { Accept: "application/json" } })
      .then((r) => r.json())
      .then((data) => {
        show(!!data.enabled);
        resetIdle();
        if (event === "uploaded" || event === "saved" || event === "export") {
          const page = document.getElementById("manuscript-page");
          // The quotes line only when the typography pass did make the newest version.
          const typography = event === "uploaded" && page && page.dataset.typography === "1";
          if (event !== "export") say(typography ? "uploaded_typography" : event);
        } else if (document.body.classList.contains("page-diff")) {
          say("diff");
        } else if (document.getElementById("welcome")) {
          say("welcome");
        } else if (document.body.classList.contains("page-index") && !document.querySelector(".manuscript-item")) {
          say("library_empty");
        } else if (Math.random() < 0.35) {
          say("greeting");
        }
        return data.enabled;
      })
      .catch(() => show(false));
  });
})();
