// The manuscript page in a real browser against its floor: the same text as plain <p>
// paragraphs in one contenteditable element, loaded from a file, in the same browser and run.
// Prints, for a 117,000-word and a 339,000-word text (the corpus novel repeated):
//   server   time to first byte against the in-process view (page_compose_bench)
//   browser  first byte to the page's ready flag against first byte to painted for the floor
//   weight   every byte fetched until ready against the text's UTF-8 size
//   typing   keystroke to next paint in the panel against the floor
//   click    a finding to its painted highlight, 339,000 words against 11,000 words
//   save     an edit saved, from the post to ready on the new page, against a page load
//   reopen   navigation to ready: the first view after the upload and a repeated view (the
//            server keeps a version's analyses between views) against the floor's
//   memory   the server's resident size after three novels
//   analyze  `skribon analyze` peak memory (one word, 117,000 words) and processor time against
//            `hunspell -l` on the same words, one per line
// Not a test: it prints figures and fails only when the program does not run.
//   bench/browser/run.sh            (build first: scripts/build.sh)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import net from "node:net";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const require = createRequire(path.join(root, "tests/e2e/package.json"));
const { chromium } = require("playwright-core");

const build = process.env.SKRIBON_BUILD || path.join(root, "build");
const skribon = path.join(build, "skribon");
const composeBench = path.join(build, "page_compose_bench");
const corpus = process.env.SKRIBON_CORPUS_DIR || path.resolve(root, "../shared/corpus");
const KEYS = "ahoj svete tak";  // 14 characters

function textOfWords(source, words) {
  const paras = source.split("\n");
  const out = [];
  let count = 0;
  while (count < words) {
    for (const p of paras) {
      const w = p.split(/\s+/).filter(Boolean);
      if (count + w.length > words && w.length) {
        out.push(w.slice(0, words - count).join(" "));
        count = words;
        break;
      }
      out.push(p);
      count += w.length;
    }
  }
  return out.join("\n") + "\n";
}

function esc(s) {
  return s.replace(/[&<>]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c]);
}

function floorHtml(text) {
  const paras = text.split("\n").filter((p) => p.trim()).map((p) => `<p>${esc(p)}</p>`).join("");
  return `<!DOCTYPE html><html lang="cs"><head><meta charset="utf-8"><title>floor</title></head>` +
    `<body><div id="editor" contenteditable="true" style="max-width:46rem;margin:auto;font:17px serif;line-height:1.6">${paras}</div>` +
    `<script>document.addEventListener("DOMContentLoaded",()=>requestAnimationFrame(()=>setTimeout(()=>{performance.mark("skribon-ready");document.documentElement.dataset.ready="1"},0)))</script>` +
    `</body></html>`;
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

async function waitFor(url, ms = 60000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      await fetch(url);
      return;
    } catch (e) {
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  throw new Error("server did not start");
}

async function upload(base, file, name) {
  const form = new FormData();
  form.append("file", new Blob([fs.readFileSync(file)]), path.basename(file));
  form.append("name", name);
  const res = await fetch(base + "/manuscripts", { method: "POST", body: form, headers: { Accept: "application/json", Origin: base } });
  const body = await res.json();
  return body.redirect.replace(/\?.*$/, "");
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const ratio = (a, b) => (a / b).toFixed(2) + "×";

function cpuTimes() {
  const f = fs.readFileSync("/proc/stat", "utf8").split("\n")[0].trim().split(/\s+/).slice(1).map(Number);
  return { idle: f[3] + f[4], total: f.reduce((a, b) => a + b, 0) };
}

// Waits until the machine is quiet, at most 20 s. On two cores whatever the browser still does
// lands in the figures: each new tab starts a renderer of the browser's own (the address bar's
// suggestions) that took a core for about a second while the server composed the page; the
// in-process figure is taken on a quiet machine too.
async function quiet() {
  const end = Date.now() + 20000;
  let last = cpuTimes();
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 400));
    const now = cpuTimes();
    const idle = (now.idle - last.idle) / Math.max(1, now.total - last.total);
    last = now;
    if (idle >= 0.9) return;
  }
}

// Loads a URL and returns { server, browser, wall, bytes }: time to first byte, first byte to
// the ready flag, navigation start to ready, bytes fetched until ready.
async function load(context, url) {
  const page = await context.newPage();
  await quiet();
  let bytes = 0;
  let ready = false;
  const pending = [];
  page.on("response", (r) => {
    if (ready) return;
    pending.push(r.body().then((b) => (bytes += b.length)).catch(() => {}));
  });
  const t0 = Date.now();
  await page.goto(url, { waitUntil: "commit", timeout: 300000 });
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: 300000, polling: 20 });
  ready = true;
  const wall = Date.now() - t0;
  await Promise.all(pending);
  const t = await page.evaluate(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    const mark = performance.getEntriesByName("skribon-ready")[0];
    return { server: nav.responseStart - nav.requestStart, browser: mark.startTime - nav.responseStart };
  });
  return { page, server: t.server, browser: t.browser, wall, bytes };
}

// Keystroke to next paint, in the page: keydown's time stamp to the frame after the input.
// Measured once the page has settled (the lists and synonyms added while the writer reads).
async function typing(page) {
  // A page behind another draws no frames; each measure runs in the front page.
  await page.bringToFront();
  await page.waitForFunction(() => !document.getElementById("findings-data") || document.documentElement.dataset.settled === "1", null, { timeout: 300000 });
  await page.waitForTimeout(1500);
  await page.evaluate(() => {
    const ed = document.getElementById("editor");
    const ps = ed.querySelectorAll("p");
    const p = ps[Math.floor(ps.length / 2)];
    const r = document.createRange();
    r.setStart(p.firstChild || p, 0);
    r.collapse(true);
    ed.focus({ preventScroll: true });
    p.scrollIntoView({ block: "center" });
    const s = getSelection();
    s.removeAllRanges();
    s.addRange(r);
    window.__keys = [];
    ed.addEventListener("keydown", (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => window.__keys.push(performance.now() - t0);
        ch.port2.postMessage(0);
      });
    });
  });
  await page.waitForTimeout(500);
  for (const ch of KEYS) {
    await page.keyboard.type(ch);
    await page.waitForTimeout(60);
  }
  await page.waitForTimeout(300);
  const times = await page.evaluate(() => window.__keys);
  return times.reduce((a, b) => a + b, 0);
}

// A click on the findings furthest into the text, to the painted highlight; the median of three
// rounds over five of them.
async function clickToHighlight(page) {
  await page.bringToFront();
  await quiet();
  return page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); }));
    // The group open since the page loaded, as the writer finds it.
    const open = document.querySelector(".groups details.group[open]");
    await frame();
    const items = Array.from(open.querySelectorAll(".finding")).filter((li) => li.dataset.offset !== "");
    items.sort((a, b) => parseInt(b.dataset.para, 10) - parseInt(a.dataset.para, 10));
    const picks = items.slice(0, 5);
    const times = [];
    // Three rounds over the five: one frame is a few milliseconds, and a single slow frame on a
    // busy machine moved the median of five by a third.
    for (const li of [...picks, ...picks, ...picks]) {
      window.scrollTo(0, 0);
      await frame();
      const t0 = performance.now();
      li.querySelector(".finding-go").click();
      await frame();
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  });
}

// Peak resident KiB and processor seconds of a command, best of three.
function measured(cmd, args) {
  let best = null;
  for (let i = 0; i < 3; i++) {
    const run = spawnSync("/usr/bin/time", ["-f", "%M %U %S", cmd, ...args], { stdio: ["ignore", "ignore", "pipe"] });
    const out = run.stderr.toString().trim().split("\n").pop();
    const [kib, user, sys] = out.split(" ").map(Number);
    const r = { kib, cpu: user + sys };
    if (!best || r.cpu < best.cpu) best = { ...r, kib: best ? Math.min(best.kib, kib) : kib };
  }
  return best;
}

function analyzeFigures(tmp, novel) {
  const one = path.join(tmp, "one.txt");
  fs.writeFileSync(one, "slovo\n");
  const words = path.join(tmp, "words.txt");
  fs.writeFileSync(words, (fs.readFileSync(novel, "utf8").match(/[\p{L}\p{M}]+/gu) || []).join("\n") + "\n");
  const a1 = measured(skribon, ["analyze", one]);
  const a117 = measured(skribon, ["analyze", novel]);
  const dict = path.join(root, "runtime/hunspell/cs_CZ");
  const h = measured("hunspell", ["-d", dict, "-l", words]);
  console.log(`analyze  peak one word ${(a1.kib / 1024).toFixed(0)} MiB (goal ≤ 60), 117k words ${(a117.kib / 1024).toFixed(0)} MiB: +${((a117.kib - a1.kib) / 1024).toFixed(0)} MiB (goal ≤ +25)`);
  console.log(`analyze  processor time ${a117.cpu.toFixed(2)} s, hunspell -l ${h.cpu.toFixed(2)} s: ${ratio(a117.cpu, h.cpu)} (goal ≤ 0.8×)`);
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "skribon-browser-bench-"));
  const source = fs.readFileSync(path.join(corpus, "babicka.txt"), "utf8");
  const sizes = { "11k": 11000, "117k": 117000, "339k": 339000 };
  const files = {};
  for (const [k, n] of Object.entries(sizes)) {
    files[k] = path.join(tmp, `roman_${k}.txt`);
    fs.writeFileSync(files[k], textOfWords(source, n));
    fs.writeFileSync(path.join(tmp, `floor_${k}.html`), floorHtml(fs.readFileSync(files[k], "utf8")));
  }
  const project = path.join(tmp, "project");
  fs.mkdirSync(project);
  fs.symlinkSync(path.join(root, "runtime"), path.join(project, "runtime"));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const server = spawn(skribon, ["serve", "--port", String(port), "--project-dir", project], { stdio: "ignore" });
  // Stopped early, the benchmark takes its server and texts with it.
  for (const sig of ["SIGINT", "SIGTERM"])
    process.once(sig, () => {
      server.kill();
      fs.rmSync(tmp, { recursive: true, force: true });
      process.exit(130);
    });
  const profile = fs.mkdtempSync(path.join(tmp, "profile-"));
  let context;
  try {
    await waitFor(base + "/");
    const urls = {};
    for (const k of Object.keys(sizes)) urls[k] = base + (await upload(base, files[k], "Román " + k));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update"],
      viewport: { width: 1400, height: 900 },
      locale: "cs-CZ",
    });
    // Warm the browser and the server's caches (templates, dictionary) once.
    (await load(context, urls["11k"])).page.close();

    const clicks = {};
    for (const k of ["117k", "339k"]) {
      const textBytes = fs.statSync(files[k]).size;
      const id = urls[k].split("/").pop();
      await quiet();
      const [inproc, inprocBytes] = execFileSync(composeBench, [project, id, "3"]).toString().trim().split(" ").map(Number);
      const runs = [];
      for (let i = 0; i < 3; i++) {
        const r = await load(context, urls[k]);
        if (i < 2) await r.page.close();
        runs.push(r);
      }
      const floors = [];
      for (let i = 0; i < 3; i++) {
        const f = await load(context, "file://" + path.join(tmp, `floor_${k}.html`));
        floors.push(f);
        if (i < 2) await f.page.close();
      }
      // The first view analyses the text, the others are served from the kept page: only the
      // first is the in-process view's counterpart.
      const server = runs[0].server;
      const browser = median(runs.map((r) => r.browser));
      const floor = median(floors.map((f) => f.browser + f.server));
      const floorWall = median(floors.map((f) => f.wall));
      const repeated = Math.min(...runs.slice(1).map((r) => r.wall));
      const bytes = runs[runs.length - 1].bytes;
      const page = runs[runs.length - 1].page;
      const keys = await typing(page);
      const floorKeys = await typing(floors[floors.length - 1].page);
      // The floor's tab goes before the click is measured: its novel was just typed into, and with
      // that tab open the click at 339k words measured half as fast again as without it.
      await floors[floors.length - 1].page.close();
      console.log(`${k} words (${(textBytes / 1e6).toFixed(2)} MB text)`);
      console.log(`  server   first byte ${server.toFixed(0)} ms, in-process view ${inproc.toFixed(0)} ms (${(inprocBytes / 1e6).toFixed(2)} MB page): ${ratio(server, inproc)} (goal ≤ 1.2×)`);
      console.log(`  browser  first byte to ready ${browser.toFixed(0)} ms, floor ${floor.toFixed(0)} ms: ${ratio(browser, floor)} (goal ≤ 3×)`);
      console.log(`  weight   ${(bytes / 1e6).toFixed(2)} MB fetched until ready: ${ratio(bytes, textBytes)} the text (goal about 2×)`);
      if (k === "117k")
        console.log(`  reopen   first view after upload ${runs[0].wall} ms: ${ratio(runs[0].wall, floorWall)} the floor's ${floorWall} ms (goal ≤ 5×); repeated view ${repeated} ms: ${ratio(repeated, floorWall)} (goal ≤ 2×)`);
      console.log(`  typing   ${KEYS.length} keys to paint ${keys.toFixed(0)} ms, floor ${floorKeys.toFixed(0)} ms: ${ratio(keys, floorKeys)} (goal ≤ 1.5×)`);
      clicks[k] = await clickToHighlight(page);
      console.log(`  click    finding to highlight ${clicks[k].toFixed(1)} ms`);
      if (k === "117k") {
        // An edit saved: from the post to ready on the page the save leads to.
        await page.reload({ waitUntil: "commit" });
        await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: 300000 });
        // A writer saves an edit made on a page that has long settled, as the typing measure
        // waits for; both sides of the ratio start on a quiet machine.
        await page.waitForFunction(() => document.documentElement.dataset.settled === "1", null, { timeout: 300000 });
        await page.evaluate(() => {
          const p = document.querySelector("#editor p");
          p.insertBefore(document.createTextNode("Úprava. "), p.firstChild);
          p.dispatchEvent(new InputEvent("input", { bubbles: true }));
        });
        await quiet();
        const t0 = Date.now();
        await page.click("#save-btn");
        await page.waitForURL(/skribon_event=saved|\/manuscripts\/\d+$/, { timeout: 300000 });
        await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: 300000, polling: 20 });
        const save = Date.now() - t0;
        console.log(`  save     post to ready ${save} ms, first page load ${runs[0].wall} ms: ${ratio(save, runs[0].wall)} (goal ≤ 1.5×); the floor's ${floorWall} ms: ${ratio(save, floorWall)} (goal ≤ 5×)`);
      }
      for (const p of context.pages()) await p.close();
    }
    const d11 = await load(context, urls["11k"]);
    clicks["11k"] = await clickToHighlight(d11.page);
    console.log(`click at 339k words ${clicks["339k"].toFixed(1)} ms vs 11k words ${clicks["11k"].toFixed(1)} ms: ${ratio(clicks["339k"], clicks["11k"])} (goal ≤ 1.5×)`);
    const status = fs.readFileSync(`/proc/${server.pid}/status`, "utf8");
    const rss = /VmRSS:\s+(\d+)/.exec(status)[1];
    const hwm = /VmHWM:\s+(\d+)/.exec(status)[1];
    console.log(`server memory after three novels: resident ${(rss / 1024).toFixed(0)} MiB, peak ${(hwm / 1024).toFixed(0)} MiB (goal < 300 MiB)`);
    // The command line is measured with the browser and the server gone.
    await context.close();
    context = null;
    server.kill();
    await quiet();
    analyzeFigures(tmp, files["117k"]);
  } finally {
    if (context) await context.close();
    server.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
