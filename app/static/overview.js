/* Overview tab: term trends, pace and event density over the ten segments, as plain SVG. */
(function () {
  "use strict";
  const App = window.App;
  const { $ } = App;
  const PALETTE = ["#2f5d7c", "#c0672b", "#3c7a4e", "#8e4f9e", "#b8860b", "#a23b3b", "#2a8c8c", "#6d6a75"];
  const MAX_SELECTED = 8;
  const H = 260;
  const M = { left: 46, right: 16, top: 16, bottom: 40 };

  let data = null;
  let loading = null;
  // The same courses by chapter ({chapters, trends, pace, event_density}) when the text has two
  // chapters or more, and whether the charts show them instead of the tenths.
  let chapterData = null;
  let byChapters = false;
  const selected = [];

  const svgEl = App.svgEl;
  const niceMax = App.niceMax;

  // Chart labels and tooltips in Czech number form (up to two decimals).
  function fmt(v) {
    if (Number.isInteger(v)) return window.App.formatNumber(v);
    return window.App.formatNumber(Math.round(v * 100) / 100);
  }

  // What the x axis stands for: tenths of the text, or chapters with their titles.
  function axis() {
    if (byChapters && chapterData) {
      const titles = chapterData.chapters.map((c) => c.title);
      // The part before the first heading is labelled short; its full name is in the tooltip.
      const shortTitles = chapterData.chapters.map((c) => (c.opening ? "úvod" : c.title));
      const longest = Math.min(10, Math.max(...shortTitles.map((t) => t.length)));
      return {
        count: titles.length,
        name: (i) => titles[i],
        // Every chapter is labelled while the titles fit (about 7 px a letter), else every
        // few, each label shortened to the room it has rather than cut into a wrong numeral.
        label: (i, band) => {
          const step = Math.max(1, Math.ceil((longest * 7) / band));
          if (i % step) return "";
          const max = Math.max(3, Math.floor((band * step) / 7));
          const t = shortTitles[i];
          return t.length > max ? t.slice(0, max - 1) + "…" : t;
        },
        caption: "kapitoly",
      };
    }
    return { count: data.segment_count || 10, name: (i) => `Úsek ${i + 1}`, label: (i) => String(i + 1), caption: "úsek textu (desetiny)" };
  }

  function source() {
    return byChapters && chapterData ? chapterData : data;
  }

  // Draws segments 1..n along x. `series`: [{name, color, values}]; kind "line" or "bar".
  function chart(container, series, kind, unit, onSegment) {
    container.textContent = "";
    // One unit of the drawing is one pixel of the card, so labels keep their size.
    const W = Math.max(360, Math.round(container.clientWidth || 720));
    const ax = axis();
    const n = ax.count;
    const svg = svgEl("svg", { viewBox: `0 0 ${W} ${H}`, role: "img" });
    const iw = W - M.left - M.right;
    const ih = H - M.top - M.bottom;
    const band = iw / n;
    const all = series.flatMap((s) => s.values);
    const max = niceMax(Math.max(0, ...all));
    const y = (v) => M.top + ih - (v / max) * ih;
    const x = (i) => M.left + band * (i + 0.5);
    svg.appendChild(svgEl("title", {}, series.map((s) => s.name).join(", ") + (byChapters ? " po kapitolách" : " po úsecích textu")));

    for (let t = 0; t <= 4; t++) {
      const v = (max / 4) * t;
      svg.appendChild(svgEl("line", { class: "grid", x1: M.left, x2: W - M.right, y1: y(v), y2: y(v) }));
      svg.appendChild(svgEl("text", { class: "label", x: M.left - 6, y: y(v) + 4, "text-anchor": "end" }, fmt(v)));
    }
    svg.appendChild(svgEl("line", { class: "axis", x1: M.left, x2: W - M.right, y1: M.top + ih, y2: M.top + ih }));
    for (let i = 0; i < n; i++) {
      svg.appendChild(svgEl("text", { class: "label", x: x(i), y: H - M.bottom + 18, "text-anchor": "middle" }, ax.label(i, band)));
    }
    svg.appendChild(svgEl("text", { class: "label", x: M.left + iw / 2, y: H - 4, "text-anchor": "middle" }, ax.caption));

    if (!series.length || all.every((v) => v === 0)) {
      svg.appendChild(svgEl("text", { class: "empty-note", x: M.left + iw / 2, y: M.top + ih / 2, "text-anchor": "middle" }, "Pro graf zatím nejsou data."));
    }

    series.forEach((s) => {
      if (kind === "bar") {
        s.values.forEach((v, i) => {
          const bw = band * 0.6;
          const rect = svgEl("rect", { class: "bar", x: x(i) - bw / 2, y: y(v), width: bw, height: Math.max(0, M.top + ih - y(v)), rx: 3, fill: s.color });
          rect.appendChild(svgEl("title", {}, `${ax.name(i)}: ${fmt(v)} ${unit}`));
          svg.appendChild(rect);
        });
      } else {
        const d = s.values.map((v, i) => `${i ? "L" : "M"}${x(i).toFixed(1)},${y(v).toFixed(1)}`).join(" ");
        svg.appendChild(svgEl("path", { class: "series", d, stroke: s.color }));
        s.values.forEach((v, i) => {
          const c = svgEl("circle", { cx: x(i), cy: y(v), r: 3.5, fill: s.color });
          c.appendChild(svgEl("title", {}, `${s.name}, ${ax.name(i)}: ${fmt(v)} ${unit}`));
          svg.appendChild(c);
        });
      }
    });

    // Click targets over each segment: jump to where the segment begins in the text.
    for (let i = 0; i < n; i++) {
      const hit = svgEl("rect", {
        class: "segment-hit", x: M.left + band * i, y: M.top, width: band, height: ih,
        tabindex: "0", role: "button", "aria-label": `Přejít na ${byChapters ? "kapitolu" : "úsek"} ${ax.name(i)} v rukopisu`,
      });
      const values = series.map((s) => `${s.name} ${fmt(s.values[i] || 0)}`).join(", ");
      hit.appendChild(svgEl("title", {}, `${ax.name(i)}: ${values} ${unit} – klikněte pro přechod do textu`));
      hit.addEventListener("click", () => onSegment(i));
      hit.addEventListener("keydown", (e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onSegment(i);
        }
      });
      svg.appendChild(hit);
    }
    container.appendChild(svg);
  }

  function jumpToSegment(i) {
    if (byChapters && chapterData) {
      window.Manuscript.goToPosition(chapterData.chapters[i].para, 0);
      return;
    }
    const pos = (data.segment_positions || [])[i];
    if (!pos || pos.para === null || pos.para === undefined) {
      App.toast("Tento úsek v textu nemá žádné slovo.");
      return;
    }
    window.Manuscript.goToPosition(pos.para, pos.para_offset);
  }

  function colorOf(term) {
    return PALETTE[selected.indexOf(term) % PALETTE.length];
  }

  function drawTrends() {
    const series = selected.map((t) => ({ name: t, color: colorOf(t), values: source().trends[t] || [] }));
    chart($("#trend-chart"), series, "line", "na 1000 slov", jumpToSegment);
    document.querySelectorAll("#term-picker .chip").forEach((chip) => {
      const on = selected.includes(chip.dataset.term);
      chip.setAttribute("aria-pressed", on ? "true" : "false");
      chip.style.color = on ? colorOf(chip.dataset.term) : "";
      chip.querySelector(".dot").style.background = on ? colorOf(chip.dataset.term) : "";
    });
  }

  function buildPicker() {
    const picker = $("#term-picker");
    picker.textContent = "";
    if (!data.terms.length) {
      const p = document.createElement("p");
      p.className = "empty";
      p.textContent = "Text je zatím příliš krátký na nejčastější výrazy.";
      picker.appendChild(p);
      return;
    }
    data.terms.forEach((t) => {
      const chip = document.createElement("button");
      chip.type = "button";
      chip.className = "chip";
      chip.dataset.term = t.term;
      chip.title = `${window.App.formatNumber(t.count)}× – ${t.forms.join(", ")}`;
      const dot = document.createElement("span");
      dot.className = "dot";
      chip.append(dot, `${t.term} (${window.App.formatNumber(t.count)})`);
      chip.addEventListener("click", () => {
        const at = selected.indexOf(t.term);
        if (at >= 0) selected.splice(at, 1);
        else if (selected.length >= MAX_SELECTED) {
          App.toast(`Najednou lze zobrazit nejvýš ${MAX_SELECTED} výrazů.`);
          return;
        } else selected.push(t.term);
        drawTrends();
      });
      picker.appendChild(chip);
    });
  }

  function fillTable() {
    const body = $("#terms-table tbody");
    body.textContent = "";
    data.terms.forEach((t) => {
      const tr = document.createElement("tr");
      const a = document.createElement("td");
      a.textContent = t.term;
      const b = document.createElement("td");
      b.className = "num";
      b.textContent = window.App.formatNumber(t.count);
      const c = document.createElement("td");
      c.className = "forms";
      c.textContent = t.grouped ? t.forms.join(", ") : "";
      tr.append(a, b, c);
      body.appendChild(tr);
    });
  }

  function drawCourses() {
    drawTrends();
    chart($("#pace-chart"), [{ name: "Tempo", color: PALETTE[0], values: source().pace || [] }], "bar", "slov ve větě", jumpToSegment);
    chart($("#density-chart"), [{ name: "Hustota dějů", color: PALETTE[1], values: source().event_density || [] }], "line", "na 100 slov", jumpToSegment);
  }

  // The switch between tenths and chapters, shown only when the text has two chapters or more.
  function buildAxisSwitch() {
    if (!chapterData || chapterData.chapters.length < 2 || $("#overview-axis")) return;
    const group = document.createElement("div");
    group.className = "chips overview-axis";
    group.id = "overview-axis";
    group.setAttribute("role", "group");
    group.setAttribute("aria-label", "Osa grafů");
    const label = document.createElement("span");
    label.className = "hint";
    label.textContent = "Osa grafů:";
    group.appendChild(label);
    [["tenths", "desetiny textu"], ["chapters", "kapitoly"]].forEach(([mode, text]) => {
      const b = document.createElement("button");
      b.type = "button";
      b.className = "chip";
      b.dataset.axis = mode;
      b.textContent = text;
      b.setAttribute("aria-pressed", String((mode === "chapters") === byChapters));
      b.addEventListener("click", () => {
        byChapters = mode === "chapters";
        const hint = $("#trend-chart").parentElement.querySelector(".hint");
        if (hint) {
          if (!hint.dataset.tenths) hint.dataset.tenths = hint.textContent;
          hint.textContent = byChapters
            ? "Výskyty na tisíc slov v každé kapitole. Vyberte výrazy, které chcete vidět; klik do grafu vás přenese na začátek kapitoly."
            : hint.dataset.tenths;
        }
        group.querySelectorAll("button").forEach((x) => x.setAttribute("aria-pressed", String(x === b)));
        drawCourses();
      });
      group.appendChild(b);
    });
    $("#overview-status").after(group);
  }

  function render() {
    selected.length = 0;
    data.terms.slice(0, 5).forEach((t) => selected.push(t.term));
    buildPicker();
    buildAxisSwitch();
    drawCourses();
    $("#pace-assessment").textContent = data.pace_assessment || "Hodnocení není k dispozici.";
    fillTable();
  }

  function load(id) {
    if (loading) return loading;
    const status = $("#overview-status");
    status.hidden = false;
    status.textContent = "Počítám přehled…";
    // The chapters' courses are an extra: without them the overview shows the tenths as before.
    const chapters = fetch(`/manuscripts/${id}/frequency/chapters`, { headers: { Accept: "application/json" } })
      .then((r) => (r.ok ? r.json() : null))
      .catch(() => null);
    loading = fetch(`/manuscripts/${id}/frequency`, { headers: { Accept: "application/json" } })
      .then((r) => {
        if (!r.ok) throw new Error("Rukopis nebyl nalezen.");
        return r.json();
      })
      .then(async (json) => {
        const ch = await chapters;
        chapterData = ch && ch.chapters && ch.chapters.length >= 2 ? ch : null;
        data = json;
        data.terms = data.terms || [];
        data.trends = data.trends || {};
        render();
        status.hidden = true;
        if (window.Skribon && Math.random() < 0.6) window.Skribon.react("overview");
      })
      .catch((e) => {
        loading = null;
        status.textContent = "Přehled se nepodařilo načíst: " + e.message;
      });
    return loading;
  }

  window.Overview = { load };
})();
