/* Shared page behaviour: switches, typewriter sounds, the desktop bridge, uploads, dialogs. */
(function () {
  "use strict";

  const App = (window.App = {});

  // --- small helpers -------------------------------------------------------------------
  App.$ = (sel, root) => (root || document).querySelector(sel);
  App.$$ = (sel, root) => Array.from((root || document).querySelectorAll(sel));

  // Posts a URL-encoded form and answers the parsed JSON (or null for a non-JSON answer).
  // Fields go URL-encoded; with `multipart` as a form's parts, which the server takes at any
  // length (it refuses URL-encoded bodies over a few kilobytes).
  App.post = async function (url, fields, accept, multipart) {
    const headers = { Accept: accept || "application/json" };
    let body;
    if (multipart) {
      body = new FormData();
      Object.entries(fields || {}).forEach(([k, v]) => body.append(k, v));
    } else {
      headers["Content-Type"] = "application/x-www-form-urlencoded;charset=UTF-8";
      body = new URLSearchParams(fields || {});
    }
    const res = await fetch(url, { method: "POST", headers, body, credentials: "same-origin" });
    if (!res.ok) throw new Error("Server odpověděl chybou " + res.status + ".");
    const type = res.headers.get("Content-Type") || "";
    return type.includes("json") ? res.json() : null;
  };

  let toastTimer = null;
  App.toast = function (text, isError) {
    const el = App.$("#toast");
    if (!el) return;
    el.textContent = text;
    el.classList.toggle("error", !!isError);
    el.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => (el.hidden = true), isError ? 7000 : 4000);
  };

  // Czech plural: 1 slovo, 2–4 slova, 5+ slov.
  App.plural = function (n, one, few, many) {
    const a = Math.abs(n);
    if (a === 1) return one;
    if (a >= 2 && a <= 4) return few;
    return many;
  };

  // Numbers printed for the writer, the Czech way (as the server prints them): a no-break space
  // between thousands and a decimal comma. 73662 -> "73 662", (59.44, 1) -> "59,4".
  App.formatNumber = function (value, decimals) {
    const n = Number(value);
    if (!isFinite(n)) return String(value);
    let text = decimals === undefined ? String(n) : n.toFixed(decimals);
    if (/^-0(\.0*)?$/.test(text)) text = text.slice(1);
    const neg = text[0] === "-";
    if (neg) text = text.slice(1);
    const [whole, frac] = text.split(".");
    const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, "\u00a0");
    return (neg ? "-" : "") + grouped + (frac !== undefined ? "," + frac : "");
  };
  App.formatPercent = (value, decimals) => App.formatNumber(value, decimals === undefined ? 1 : decimals) + "\u00a0%";
  // Reads a number the page printed the Czech way back ("1 234,5" -> 1234.5); NaN if none.
  App.parseNumber = function (text) {
    const t = String(text || "").replace(/[\s\u00a0\u202f]/g, "").replace(",", ".").replace("−", "-");
    return t === "" ? NaN : Number(t);
  };

  // --- the charts' small helpers (overview, versions) -----------------------------------------
  App.svgEl = function (name, attrs, text) {
    const el = document.createElementNS("http://www.w3.org/2000/svg", name);
    Object.entries(attrs || {}).forEach(([k, v]) => el.setAttribute(k, v));
    if (text !== undefined) el.textContent = text;
    return el;
  };
  // A "nice" upper bound for a y axis: 1, 2, 2.5 or 5 times a power of ten.
  App.niceMax = function (v) {
    if (!(v > 0)) return 1;
    const p = Math.pow(10, Math.floor(Math.log10(v)));
    const f = v / p;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10) * p;
  };

  // "2024-03-05T14:07:09" -> "5. 3. 2024 14:07"
  App.formatWhen = function (stamp) {
    const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(stamp || "");
    if (!m) return stamp || "";
    return `${+m[3]}. ${+m[2]}. ${m[1]} ${m[4]}:${m[5]}`;
  };

  App.query = new URLSearchParams(location.search);

  // Removes query keys that only mean something once (events, export wish).
  App.dropQueryKeys = function (keys) {
    const url = new URL(location.href);
    let changed = false;
    keys.forEach((k) => {
      if (url.searchParams.has(k)) {
        url.searchParams.delete(k);
        changed = true;
      }
    });
    if (changed) history.replaceState(null, "", url.pathname + (url.search ? url.search : "") + url.hash);
  };

  // --- the desktop window's bridge --------------------------------------------------------
  // The desktop window exposes window.skribonApi (promise-returning methods); in a plain
  // browser it is absent and the page falls back to the download route.
  // Pages in a browser window whose program shows its own save dialog get the same two
  // methods, answered by the server (the body says so with data-save-dialog).
  if (!window.skribonApi && document.body && document.body.dataset.saveDialog === "1") {
    const ask = async (url, body) => {
      const r = await fetch(url, {
        method: "POST",
        headers: { "Content-Type": "application/json", Accept: "application/json" },
        body: JSON.stringify(body),
      });
      return r.json();
    };
    window.skribonApi = {
      export_manuscript: (id, name) => ask("/okno/export", { id: id, name: name }),
      save_download: (path, name) => ask("/okno/ulozit", { path: path, name: name }),
    };
  }

  App.bridge = function () {
    const api = window.skribonApi;
    return api && typeof api.export_manuscript === "function" ? api : null;
  };

  // The window may attach the bridge a moment after the page has loaded; wait for it briefly
  // (it announces itself with the event "skribonApiReady") before falling back.
  App.whenBridge = function (timeoutMs) {
    if (App.bridge()) return Promise.resolve(App.bridge());
    return new Promise((resolve) => {
      const started = Date.now();
      const done = () => {
        clearInterval(timer);
        window.removeEventListener("skribonApiReady", done);
        resolve(App.bridge());
      };
      const timer = setInterval(() => {
        if (App.bridge() || Date.now() - started >= timeoutMs) done();
      }, 50);
      window.addEventListener("skribonApiReady", done);
    });
  };

  App.bridgeResult = function (value) {
    if (typeof value === "string") {
      try {
        return JSON.parse(value);
      } catch (e) {
        return { ok: false, error: value };
      }
    }
    return value || { ok: false, error: "Žádná odpověď" };
  };

  // --- files the writer takes away ---------------------------------------------------------
  // Every download of the pages goes through here. In the desktop window the file is saved
  // through the system's save dialog and the page says where it went (or that nothing was
  // saved); in a plain browser it stays an ordinary download.
  //   App.saveFile(url, suggestedName) -> Promise<{ok, path?, error?, download?}>
  // A link needs no script of its own: <a href="/..." data-save-as="Kniha – shrnutí.pdf"> is
  // handled by the click listener below (data-save-as="" lets the window propose the name).
  App.saveFile = async function (url, suggestedName) {
    const api = window.skribonApi;
    if (!api || typeof api.save_download !== "function") {
      location.href = url;
      return { ok: true, download: true };
    }
    const path = new URL(url, location.href);
    let res;
    try {
      res = App.bridgeResult(await api.save_download(path.pathname + path.search, suggestedName || ""));
    } catch (e) {
      res = { ok: false, error: e && e.message ? e.message : String(e) };
    }
    if (res.ok) App.toast("Uloženo: " + res.path);
    else if (res.error === "cancelled") App.toast("Ukládání zrušeno, nic se neuložilo.");
    else App.toast("Soubor se nepodařilo uložit: " + res.error, true);
    return res;
  };

  document.addEventListener("click", (e) => {
    const link = e.target.closest && e.target.closest("a[data-save-as]");
    if (!link || e.defaultPrevented || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const api = window.skribonApi;
    if (!api || typeof api.save_download !== "function") return;  // the browser downloads it
    e.preventDefault();
    App.saveFile(link.href, link.dataset.saveAs);
  });

  // --- switches in the top bar --------------------------------------------------------
  function setPressed(btn, on) {
    if (btn) btn.setAttribute("aria-pressed", on ? "true" : "false");
  }

  async function toggle(url, btn, apply, quipOn, quipOff) {
    try {
      const res = await App.post(url);
      setPressed(btn, res.enabled);
      apply(res.enabled);
      if (window.Skribon) window.Skribon.react(res.enabled ? quipOn : quipOff);
    } catch (e) {
      App.toast("Přepínač se nepodařilo uložit: " + e.message, true);
    }
  }

  function initSwitches() {
    const night = App.$("#night-toggle");
    if (night)
      night.addEventListener("click", () =>
        toggle("/night-mode/toggle", night, (on) => document.body.classList.toggle("night", on), "night_on", "night_off")
      );
    const sound = App.$("#sound-toggle");
    if (sound)
      sound.addEventListener("click", () =>
        toggle("/typewriter-sound/toggle", sound, (on) => (document.body.dataset.typewriter = on ? "1" : "0"), "sound_on", "sound_off")
      );
    const full = App.$("#fullscreen-toggle");
    if (full) {
      full.hidden = false;
      full.addEventListener("click", App.toggleFullscreen);
    }
    document.addEventListener("keydown", (e) => {
      if (e.key === "F11" && App.bridge() && typeof App.bridge().toggle_fullscreen === "function") {
        e.preventDefault();
        App.toggleFullscreen();
      }
    });
  }

  App.toggleFullscreen = function () {
    const api = window.skribonApi;
    if (api && typeof api.toggle_fullscreen === "function") {
      Promise.resolve(api.toggle_fullscreen()).catch(() => {});
    } else if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  };

  // --- typewriter sounds -----------------------------------------------------------------
  const SOUND_FILES = {
    enter: ["/static/sounds/enter.mp3"],
    space: ["/static/sounds/mezernik.mp3"],
    letter: ["/static/sounds/pismeno1.mp3", "/static/sounds/pismeno2.mp3", "/static/sounds/pismeno3.mp3"],
  };
  const pools = {};
  function play(kind) {
    const files = SOUND_FILES[kind];
    const file = files[Math.floor(Math.random() * files.length)];
    let pool = pools[file];
    if (!pool) {
      pool = pools[file] = { next: 0, items: [0, 1, 2, 3].map(() => new Audio(file)) };
      pool.items.forEach((a) => (a.volume = 0.45));
    }
    const audio = pool.items[pool.next];
    pool.next = (pool.next + 1) % pool.items.length;
    try {
      audio.currentTime = 0;
      const p = audio.play();
      if (p && p.catch) p.catch(() => {});
    } catch (e) {
      /* a sound that cannot play is no reason to disturb writing */
    }
  }
  function isTypingTarget(el) {
    if (!el) return false;
    if (el.isContentEditable) return true;
    return el.tagName === "TEXTAREA" || (el.tagName === "INPUT" && el.type === "text");
  }
  function initTypewriter() {
    document.addEventListener("keydown", (e) => {
      if (document.body.dataset.typewriter !== "1" || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
      if (!isTypingTarget(e.target)) return;
      if (e.key === "Enter") play("enter");
      else if (e.key === " ") play("space");
      else if (e.key.length === 1 || e.key === "Backspace") play("letter");
    });
  }

  // --- confirmation in the page -------------------------------------------------------------
  function initConfirmForms() {
    const dialog = App.$("#confirm-dialog");
    App.$$("form.confirm-form").forEach((form) => {
      form.addEventListener("submit", (e) => {
        if (form.dataset.confirmed === "1") return;
        e.preventDefault();
        if (!dialog || typeof dialog.showModal !== "function") {
          if (window.confirm(form.dataset.confirm)) {
            form.dataset.confirmed = "1";
            form.submit();
          }
          return;
        }
        App.$("#confirm-text", dialog).textContent = form.dataset.confirm;
        App.$("#confirm-ok", dialog).textContent = form.dataset.confirmOk || "Smazat";
        dialog.returnValue = "cancel";
        dialog.showModal();
        App.$("#confirm-cancel", dialog).focus();
        dialog.addEventListener(
          "close",
          () => {
            if (dialog.returnValue === "ok") {
              form.dataset.confirmed = "1";
              form.submit();
            }
          },
          { once: true }
        );
      });
    });
  }

  // --- uploads with a visible progress ---------------------------------------------------------
  // Sends a multipart form with XMLHttpRequest so the writer sees the upload progress and then
  // a "processing" state while the server converts and analyses; then follows the redirect.
  App.uploadWithProgress = function (form, box, onStart, confirmField) {
    const bar = box.querySelector(".progress-bar");
    const label = box.querySelector(".progress-label");
    const xhr = new XMLHttpRequest();
    xhr.open("POST", form.action);
    xhr.setRequestHeader("Accept", "application/json");
    box.hidden = false;
    box.classList.remove("indeterminate");
    bar.style.width = "0%";
    label.textContent = "Nahrávám…";
    if (onStart) onStart();
    xhr.upload.addEventListener("progress", (e) => {
      if (!e.lengthComputable) return;
      const pct = Math.round((e.loaded / e.total) * 100);
      bar.style.width = pct + "%";
      label.textContent = "Nahrávám… " + pct + " %";
    });
    xhr.upload.addEventListener("load", () => {
      box.classList.add("indeterminate");
      label.textContent = "Zpracovávám rukopis – převod, typografie a rozbor mohou chvíli trvat…";
    });
    xhr.addEventListener("load", () => {
      // The server names the page to go to instead of answering with it, so the page is
      // fetched (and its text analysed) once, by the navigation.
      let answer = null;
      if ((xhr.getResponseHeader("Content-Type") || "").includes("application/json")) {
        try {
          answer = JSON.parse(xhr.responseText);
        } catch (e) {
          answer = null;
        }
      }
      if (answer && answer.redirect) {
        location.href = answer.redirect;
      } else if (answer && answer.question && answer.confirm_field && !confirmField) {
        // Nothing was stored: the same file goes again, with the writer's yes, or not at all.
        box.hidden = true;
        if (window.confirm(answer.question)) {
          App.uploadWithProgress(form, box, onStart, answer.confirm_field);
        } else {
          form.querySelectorAll("button").forEach((b) => (b.disabled = false));
          form.querySelectorAll("input[type=file]").forEach((f) => (f.value = ""));
          App.toast("Soubor jsem nenahrál.");
        }
      } else if (answer && answer.detail) {
        box.hidden = true;
        App.toast(answer.detail, true);
        form.querySelectorAll("button").forEach((b) => (b.disabled = false));
      } else if (xhr.status >= 200 && xhr.status < 400 && xhr.responseURL) {
        location.href = xhr.responseURL;
      } else {
        // The server's own error page says what went wrong; show it as it is.
        document.open();
        document.write(xhr.responseText);
        document.close();
      }
    });
    xhr.addEventListener("error", () => {
      box.hidden = true;
      App.toast("Nahrání se nezdařilo – spojení se serverem se přerušilo.", true);
      form.querySelectorAll("button").forEach((b) => (b.disabled = false));
    });
    const data = new FormData(form);
    if (confirmField) data.append(confirmField, "1");
    xhr.send(data);
  };

  // --- formatting shown values ------------------------------------------------------------------
  function initFormatting() {
    App.$$("time.when").forEach((t) => (t.textContent = App.formatWhen(t.getAttribute("datetime"))));
    App.$$(".versions[data-count]").forEach((el) => {
      const n = parseInt(el.dataset.count, 10) || 0;
      el.textContent = n + " " + App.plural(n, "verze", "verze", "verzí");
    });
    App.$$(".words, .version-words").forEach((el) => {
      const num = el.querySelector(".num");
      if (!num) return;
      const n = App.parseNumber(num.textContent) || 0;
      num.nextSibling && (num.nextSibling.textContent = " " + App.plural(n, "slovo", "slova", "slov"));
    });
  }

  // --- the findings drawer of narrow windows --------------------------------------------------
  // Below about 900 px the sidebar is a drawer (style.css); the button opens it, Esc, its close
  // button or going to a place in the text closes it, so the text is seen again.
  function initDrawer() {
    const toggle = App.$("#drawer-toggle");
    const drawer = App.$("#sidebar");
    if (!toggle || !drawer) return;
    // The breakpoint of style.css, asked without making the browser recompute the page's style.
    const narrow = window.matchMedia ? window.matchMedia("(max-width: 56.25rem)") : null;
    const isDrawer = () => (narrow ? narrow.matches : getComputedStyle(toggle).display !== "none");
    const set = (open, focus) => {
      drawer.classList.toggle("open", open);
      toggle.setAttribute("aria-expanded", open ? "true" : "false");
      if (open && focus) (drawer.querySelector("summary, button, a") || drawer).focus();
      if (!open && focus) toggle.focus();
    };
    App.drawer = { open: () => set(true, true), close: () => set(false, false), isDrawer };
    toggle.addEventListener("click", () => set(!drawer.classList.contains("open"), true));
    const close = App.$("#drawer-close");
    if (close) close.addEventListener("click", () => set(false, true));
    document.addEventListener("keydown", (e) => {
      if (e.key === "Escape" && drawer.classList.contains("open") && isDrawer()) set(false, true);
    });
    drawer.addEventListener("click", (e) => {
      if (isDrawer() && e.target.closest(".finding-go, .finding-fix, .syn")) set(false, false);
    });
  }

  // The window test asks a page to measure what covers it (layout_check.js).
  function initLayoutCheck() {
    if (!new URLSearchParams(location.search).has("layout_check")) return;
    const script = document.createElement("script");
    script.src = "/static/layout_check.js";
    document.head.appendChild(script);
  }

  document.addEventListener("DOMContentLoaded", () => {
    initLayoutCheck();
    initSwitches();
    initDrawer();
    initTypewriter();
    initConfirmForms();
    initFormatting();
  });
})();
