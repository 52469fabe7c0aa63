/* Revision progress: fetches each row's figures in turn (the first visit analyses every version,
   which takes a while on a novel), fills the table and draws the chart across the versions. */
(function () {
  "use strict";
  const App = window.App;
  const { $, $$ } = App;
  const H = 240;
  const M = { left: 46, right: 16, top: 16, bottom: 36 };
  const SERIES = [
    { name: "Nálezů na normostranu", color: "#2f5d7c", value: (r) => r.findings_per_normostrana },
    { name: "Překlepů na normostranu", color: "#c0672b", value: (r) => spellingRate(r) },
  ];

  function spellingRate(row) {
    const g = (row.groups || []).find((x) => x.key === "spelling");
    return g ? g.per_normostrana : null;
  }

  const svgEl = App.svgEl;
  const niceMax = App.niceMax;

  // Lower counts of findings are better; more words and a richer vocabulary are neither.
  function changeSpan(change, lowerIsBetter) {
    const span = document.createElement("span");
    span.className = "change";
    if (!change) return span;
    span.textContent = change.cs;
    if (lowerIsBetter && change.delta < 0) span.classList.add("better");
    if (lowerIsBetter && change.delta > 0) span.classList.add("worse");
    return span;
  }

  function fill(cell, text, change, lowerIsBetter, title) {
    cell.textContent = text;
    if (title) cell.title = title;
    if (change) {
      cell.appendChild(document.createElement("br"));
      cell.appendChild(changeSpan(change, lowerIsBetter));
    }
  }

  function fillRow(tr, row) {
    const cell = (col) => tr.querySelector(`[data-col="${col}"]`);
    if (!row.ok) {
      ["findings", "spelling", "diversity", "pace"].forEach((c) => (cell(c).textContent = "—"));
      cell("groups").textContent = row.error;
      return;
    }
    const ch = row.change || {};
    fill(cell("words"), row.words_cs, ch.words, false);
    fill(cell("findings"), row.findings_per_normostrana_cs, ch.findings_per_normostrana, true);
    if (row.spelling_shown) fill(cell("spelling"), row.spelling_errors_cs, ch.spelling_errors, true);
    else fill(cell("spelling"), "—", null, false, "Překlepy se nekontrolují nebo jsou vypnuté.");
    fill(cell("diversity"), row.lexical_diversity_cs + "\u00a0%", ch.lexical_diversity, false);
    fill(cell("pace"), row.sentence_length_cs, ch.sentence_length, false, row.pace_assessment);
    const groups = cell("groups");
    groups.textContent = "";
    row.groups.filter((g) => g.count > 0).forEach((g) => {
      const span = document.createElement("span");
      span.className = "chapter-group";
      span.dataset.group = g.key;
      span.title = `${g.count}×`;
      span.textContent = `${g.title} ${g.per_normostrana_cs}`;
      const gc = ch.groups && ch.groups[g.key];
      if (gc && gc.delta !== 0) {
        span.appendChild(document.createTextNode(" "));
        span.appendChild(changeSpan(gc, true));
      }
      groups.appendChild(span);
    });
    if (!groups.childNodes.length) groups.textContent = "—";
  }

  function drawChart(container, rows) {
    container.textContent = "";
    const W = Math.max(360, Math.round(container.clientWidth || 720));
    const svg = svgEl("svg", { viewBox: `0 0 ${W} ${H}`, role: "img" });
    svg.appendChild(svgEl("title", {}, "Nálezy a překlepy na normostranu podle verzí"));
    const n = rows.length;
    const iw = W - M.left - M.right;
    const ih = H - M.top - M.bottom;
    const band = iw / Math.max(1, n);
    const values = rows.flatMap((r) => SERIES.map((s) => (r.ok ? s.value(r) : null))).filter((v) => v !== null);
    const max = niceMax(Math.max(0, ...values));
    const y = (v) => M.top + ih - (v / max) * ih;
    const x = (i) => M.left + band * (i + 0.5);
    for (let t = 0; t <= 4; t++) {
      const v = (max / 4) * t;
      svg.appendChild(svgEl("line", { class: "grid", x1: M.left, x2: W - M.right, y1: y(v), y2: y(v) }));
      svg.appendChild(svgEl("text", { class: "label", x: M.left - 6, y: y(v) + 4, "text-anchor": "end" }, App.formatNumber(v)));
    }
    svg.appendChild(svgEl("line", { class: "axis", x1: M.left, x2: W - M.right, y1: M.top + ih, y2: M.top + ih }));
    // Every row is labelled while they fit; a long history labels every few.
    const step = Math.max(1, Math.ceil(n / Math.floor(iw / 44)));
    rows.forEach((r, i) => {
      if (i % step === 0 || i === n - 1)
        svg.appendChild(svgEl("text", { class: "label", x: x(i), y: H - M.bottom + 18, "text-anchor": "middle" }, r.short));
    });
    if (!values.length) {
      svg.appendChild(svgEl("text", { class: "empty-note", x: M.left + iw / 2, y: M.top + ih / 2, "text-anchor": "middle" }, "Pro graf zatím nejsou data."));
    }
    SERIES.forEach((s) => {
      const points = rows.map((r, i) => [i, r.ok ? s.value(r) : null]).filter(([, v]) => v !== null);
      if (!points.length) return;
      const d = points.map(([i, v], k) => `${k ? "L" : "M"}${x(i).toFixed(1)},${y(v).toFixed(1)}`).join(" ");
      svg.appendChild(svgEl("path", { class: "series", d, stroke: s.color }));
      points.forEach(([i, v]) => {
        const c = svgEl("circle", { cx: x(i), cy: y(v), r: 3.5, fill: s.color });
        c.appendChild(svgEl("title", {}, `${rows[i].label}: ${s.name.toLowerCase()} ${App.formatNumber(v)}`));
        svg.appendChild(c);
      });
    });
    container.appendChild(svg);
    const legend = document.createElement("p");
    legend.className = "chart-legend";
    SERIES.forEach((s) => {
      const item = document.createElement("span");
      item.className = "legend-item";
      const swatch = document.createElement("span");
      swatch.className = "legend-swatch";
      swatch.style.background = s.color;
      item.appendChild(swatch);
      item.appendChild(document.createTextNode(s.name));
      legend.appendChild(item);
    });
    container.appendChild(legend);
  }

  // A saved state is named on the chart by when it was saved: its time, with the day in front
  // unless the row before is of the same day.
  function stateLabel(tr, before) {
    const when = (row) => {
      const t = row && row.querySelector("time.when");
      return /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec((t && t.getAttribute("datetime")) || "");
    };
    const m = when(tr);
    if (!m) return "uloženo";
    const prev = when(before);
    const time = `${m[4]}:${m[5]}`;
    return prev && prev.slice(1, 4).join("-") === m.slice(1, 4).join("-") ? time : `${+m[3]}. ${+m[2]}. ${time}`;
  }

  async function load(page) {
    const id = page.dataset.id;
    const status = $("#revisions-status");
    const trs = $$("#revisions-table tbody tr");
    const rows = [];
    for (let i = 0; i < trs.length; i++) {
      status.textContent = `Počítám verzi ${i + 1} z ${trs.length}…`;
      const key = trs[i].dataset.key;
      let row;
      try {
        const res = await fetch(`/manuscripts/${id}/revisions/row?radek=${encodeURIComponent(key)}`, { headers: { Accept: "application/json" } });
        row = await res.json();
        if (!res.ok) throw new Error(row.detail || "Výpočet se nezdařil.");
      } catch (e) {
        status.textContent = e.message || "Výpočet se nezdařil; zkuste stránku načíst znovu.";
        status.classList.add("error");
        return;
      }
      row.short = key[0] === "v" ? "v" + key.slice(1) : stateLabel(trs[i], trs[i - 1]);
      fillRow(trs[i], row);
      rows.push(row);
      drawChart($("#revisions-chart"), rows);
    }
    status.textContent = trs.length === 1 ? "Rukopis má zatím jednu verzi; změny uvidíte po další verzi nebo uložení." : `Hotovo: ${trs.length} ${App.plural(trs.length, "řádek", "řádky", "řádků")}.`;
    page.dataset.loaded = "1";
  }

  document.addEventListener("DOMContentLoaded", () => {
    const page = $("#revisions-page");
    if (page) load(page);
  });
})();
