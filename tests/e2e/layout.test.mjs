// Nothing the program draws over the page (the mascot and its bubble, the drawer's button, a
// notice) covers text, a heading, a table or a control: every page, at the widths writers use and
// at 150 % zoom, measured by app/static/layout_check.js at the top and half a window down. Against
// the real program (SKRIBON_APP_URL); uploads its own manuscript with chapters in two versions.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { openBrowser, shot, ROOT } from "./lib.mjs";

const BASE = process.env.SKRIBON_APP_URL;
const CORPUS = process.env.SKRIBON_CORPUS_DIR || path.resolve(ROOT, "../shared/corpus");
const SLOW = 120000;
let manuscript;

// Browser zoom is a smaller CSS window drawn at a larger scale.
const SIZES = [
  { name: "800", width: 800, height: 900, zoom: 1 },
  { name: "1100", width: 1100, height: 900, zoom: 1 },
  { name: "1400", width: 1400, height: 900, zoom: 1 },
  { name: "1920", width: 1920, height: 1080, zoom: 1 },
  { name: "1400-zoom150", width: 1400, height: 900, zoom: 1.5 },
];

async function post(url, form) {
  const res = await fetch(BASE + url, { method: "POST", body: form, redirect: "manual", headers: { Origin: BASE } });
  assert.ok(res.status < 400, `${url}: ${res.status}`);
  return res;
}

// Babička's opening paragraphs under "Kapitola N" headings: headings in the text, long and short lines.
function chapteredText(changed) {
  const paragraphs = fs.readFileSync(path.join(CORPUS, "babicka.txt"), "utf8").split(/\n\s*\n/).filter((p) => p.trim());
  const out = [];
  paragraphs.slice(20, 140).forEach((p, i) => {
    if (i % 15 === 0) out.push(`Kapitola ${i / 15 + 1}`);
    out.push(changed && i === 3 ? p.replace(/\.$/, ", a tak dále.") : p);
  });
  return out.join("\n\n");
}

before(async () => {
  assert.ok(BASE, "SKRIBON_APP_URL is not set");
  const first = new FormData();
  first.append("name", "Rozvržení");
  first.append("file", new Blob([chapteredText(false)]), "rozvrzeni.txt");
  const res = await post("/manuscripts", first);
  manuscript = new URL(res.headers.get("location"), BASE).pathname.replace(/\/$/, "");
  assert.match(manuscript, /^\/manuscripts\/\d+$/);
  const second = new FormData();
  second.append("file", new Blob([chapteredText(true)]), "rozvrzeni.txt");
  await post(manuscript + "/versions", second);
  await post("/welcome/dismiss", new URLSearchParams());
});

// Until the page has stopped growing for half a second (lists built, rows arrived), at most 20 s.
async function settled(page) {
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let last = "", since = Date.now();
        const end = Date.now() + 20000;
        const tick = () => {
          const now = `${document.body.scrollWidth}x${document.body.scrollHeight}`;
          if (now !== last) (last = now), (since = Date.now());
          if (Date.now() - since > 500 || Date.now() > end) resolve();
          else setTimeout(tick, 50);
        };
        tick();
      })
  );
}

const PAGES = [
  { name: "library", path: () => "/" },
  { name: "manuscript", path: () => manuscript },
  { name: "overview", path: () => manuscript, then: async (page) => page.locator("#tab-overview").click() },
  { name: "diff", path: () => manuscript + "/diff" },
  { name: "revisions", path: () => manuscript + "/revisions" },
  { name: "settings", path: () => "/settings" },
  { name: "error", path: () => "/manuscripts/999999" },
];

for (const size of SIZES) {
  test(`nothing covers the text at ${size.name}`, { timeout: 10 * SLOW }, async () => {
    const b = await openBrowser({ viewport: { width: Math.round(size.width / size.zoom), height: Math.round(size.height / size.zoom) }, scale: size.zoom });
    const page = b.page;
    page.setDefaultTimeout(SLOW);
    const found = [];
    try {
      for (const p of PAGES) {
        await page.goto(BASE + p.path(), { timeout: SLOW });
        await page.waitForFunction(() => !document.getElementById("editor") || document.documentElement.dataset.ready === "1");
        if (p.then) await p.then(page);
        await settled(page);
        await page.addScriptTag({ url: "/static/layout_check.js" });
        // The mascot speaks, so its bubble is measured too (it places itself as it speaks).
        await page.evaluate(async () => {
          if (window.Skribon && window.Skribon.ready) await window.Skribon.ready;
          if (window.Skribon) window.Skribon.react("tip");
        });
        await page.waitForTimeout(400);
        const overlaps = await page.evaluate(() => window.SkribonLayout.checkPage());
        if (overlaps.length) await shot(page, `layout-${size.name}-${p.name}`, false);
        for (const o of overlaps) found.push(`${p.name}: ${o.floating} × ${o.content}`);
      }
      assert.deepEqual([...new Set(found)], []);
      assert.deepEqual(b.errors, []);
    } finally {
      await b.close();
    }
  });
}

test("at 150 % zoom the manuscript's text fills at least two fifths of the window", { timeout: SLOW }, async () => {
  const b = await openBrowser({ viewport: { width: 933, height: 600 }, scale: 1.5 });
  try {
    await b.page.goto(BASE + manuscript, { timeout: SLOW });
    await b.page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: SLOW });
    const { top, height } = await b.page.evaluate(() => ({
      top: document.querySelector("#editor p").getBoundingClientRect().top,
      height: window.innerHeight,
    }));
    await shot(b.page, "layout-zoom150-fold", false);
    assert.ok(top < height * 0.6, `the text starts at ${Math.round(top)} px of ${height}`);
  } finally {
    await b.close();
  }
});
