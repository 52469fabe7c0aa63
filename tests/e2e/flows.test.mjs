// What a writer does, against the real program (`skribon serve`, started by run.sh with an
// empty project directory). Needs SKRIBON_APP_URL; run.sh sets it when SKRIBON_E2E_FLOWS=1.
// The tests run in order and share one uploaded manuscript.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { eventually, openBrowser, shot, withAppBrowser, ROOT } from "./lib.mjs";

const BASE = process.env.SKRIBON_APP_URL;
const CORPUS = process.env.SKRIBON_CORPUS_DIR || path.resolve(ROOT, "../shared/corpus");
const SLOW = 120000;
let b;
let page;
let manuscriptUrl;

// A number the page prints the Czech way ("73 662").
const num = (text) => parseInt(String(text).replace(/\s/g, ""), 10);

async function openManuscript() {
  await page.goto(manuscriptUrl, { timeout: SLOW });
}

async function firstNonEmptyGroup() {
  const group = page.locator(".groups details.group:not(.group-empty)").first();
  if ((await group.getAttribute("open")) === null) await group.locator("summary").click();
  return group;
}

withAppBrowser((opened) => {
  b = opened;
  page = opened.page;
});

test("uploading the corpus DOCX with typography gives versions 1 and 2 and a marked text", async () => {
  await page.goto(BASE + "/");
  await page.locator("#name").fill("Babička");
  await page.setInputFiles("#file", path.join(CORPUS, "babicka.docx"));
  assert.ok(await page.locator("input[name=auto_typography]").isChecked());
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/\d+/, { timeout: SLOW });
  await page.locator("#editor p").first().waitFor({ timeout: SLOW });
  manuscriptUrl = new URL(page.url()).origin + new URL(page.url()).pathname;
  await shot(page, "flow-uploaded", false);
  assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v2", "v1"]);
  // The pass's version says what it is; the upload keeps its file name.
  assert.equal(await page.locator(".version-list li").first().locator(".version-kind").textContent(), "automatická typografie");
  assert.equal(await page.locator(".version-list li").last().locator(".version-file").textContent(), "babicka.docx");
  // The mascot's line about quotes only when the pass did make a version.
  const said = await page.locator("#skribon-bubble").textContent();
  assert.ok(await page.evaluate((t) => window.SKRIBON_HLASKY.uploaded_typography.includes(t), said), `mascot said: ${said}`);
  assert.ok((await page.locator("#editor mark.spell-error").count()) > 0, "no spelling marks");
  assert.equal(await page.locator("h1.manuscript-title").textContent(), "Babička");
  assert.deepEqual(b.errors, []);
});

// Counts are printed the Czech way ("1 500" with a no-break space).
const number = (text) => +String(text).replace(/&nbsp;|[\s\u00a0\u202f]/g, "");

// Every finding's context as the analyses make it, for the manuscript's newest version: the file
// the server exports, analysed by `skribon analyze`.
async function analysedContexts(url) {
  const res = await fetch(url + "/export");
  assert.equal(res.status, 200);
  const name = /filename\*?=(?:UTF-8'')?"?([^";]+)/i.exec(res.headers.get("content-disposition") || "");
  const ext = name ? path.extname(decodeURIComponent(name[1])) : ".docx";
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-flow-")), "newest" + ext);
  fs.writeFileSync(file, Buffer.from(await res.arrayBuffer()));
  const bin = process.env.SKRIBON_BIN || path.join(ROOT, "build/skribon");
  const data = JSON.parse(execFileSync(bin, ["analyze", file], { maxBuffer: 1 << 28 }).toString());
  const contexts = new Map();
  const walk = (v) => {
    if (Array.isArray(v)) v.forEach(walk);
    else if (v && typeof v === "object") {
      if (typeof v.context === "string" && typeof v.category === "string")
        contexts.set(`${v.category}|${v.para ?? null}|${v.para_offset ?? null}|${v.start ?? null}|${v.end ?? null}|${v.text}`, v.context);
      Object.values(v).forEach(walk);
    }
  };
  walk(data);
  return contexts;
}

test("the manuscript page comes uncompressed and, once ready, shows exactly what its response held", async () => {
  const response = await page.goto(manuscriptUrl, { timeout: SLOW });
  assert.match((await response.request().allHeaders())["accept-encoding"] || "", /\bbr\b/, "the browser offers brotli");
  assert.equal(response.headers()["content-encoding"], undefined);
  const body = await response.text();
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: SLOW });

  // What the server sent: the groups' headings and counts, every finding, the spelling marks.
  const island = JSON.parse(/<script type="application\/json" id="findings-data">([\s\S]*?)<\/script>/.exec(body)[1]);
  const shells = [...body.matchAll(/<details class="group[^"]*"(?: id="[^"]*")? data-group="(\d+)"[^>]*><summary><span class="group-title">([^<]*)<\/span><span class="badge count">([^<]+)<\/span>/g)]
    .map((m) => ({ index: +m[1], count: number(m[3]) }));
  assert.ok(shells.length >= 12);
  const sentMarks = (body.match(/<mark class="spell-error[" ]/g) || []).length;
  assert.ok(sentMarks > 0);

  // What the page shows once every list is built.
  await page.waitForFunction(() => [...document.querySelectorAll(".groups details.group")].every((d) => d.dataset.built), null, { timeout: SLOW });
  const shown = await page.evaluate(() =>
    [...document.querySelectorAll(".groups details.group")].map((d) => ({
      index: +d.dataset.group,
      count: d.querySelector(".count").textContent,
      empty: d.classList.contains("group-empty"),
      findings: [...d.querySelectorAll(".finding")].map((li) => [li.dataset.category, li.dataset.key, li.dataset.para, li.dataset.offset, li.dataset.word,
        li.querySelector(".finding-context").textContent, li.querySelector(".finding-note").textContent, li.dataset.start, li.dataset.end]),
    }))
  );
  for (const g of shown) g.count = number(g.count);
  assert.deepEqual(shown.map((g) => [g.index, g.count]), shells.map((g) => [g.index, g.count]));
  const str = (v) => (v === null || v === undefined ? "" : String(v));
  // Most contexts come as a number and are made by the page from its text: each must read as
  // the analyses wrote it.
  const analysed = await analysedContexts(manuscriptUrl);
  let rebuilt = 0;
  let all = 0;
  for (const g of shown) {
    const rows = island.groups[g.index].rows;
    // A group lists at most its first 500 findings; its count stays whole.
    assert.equal(rows.length, Math.min(g.count, 500));
    assert.equal(g.empty, rows.length === 0);
    const sent = rows.map((r) => {
      const category = island.strings[r[0]];
      const key = r[11] !== undefined && r[11] !== null ? r[11] : `${category}|${r[4] ?? "None"}|${r[5] ?? "None"}|${r[1]}`;
      let context = r[2];
      all++;
      if (typeof context === "number") {
        rebuilt++;
        context = analysed.get(`${category}|${r[4] ?? null}|${r[5] ?? null}|${r[6] ?? null}|${r[7] ?? null}|${r[1]}`);
        assert.equal(typeof context, "string", `no analysed context for ${key}`);
      }
      return [category, key, str(r[4]), str(r[5]), r[1], context, island.strings[r[3]], str(r[6]), str(r[7])];
    });
    assert.deepEqual(g.findings, sent);
  }
  assert.ok(rebuilt > all / 2, `only ${rebuilt} of ${all} contexts made by the page`);
  assert.equal(await page.locator("#editor mark.spell-error").count(), sentMarks);
  const sentSpelling = /id="stat-spelling">([^<]+)</.exec(body)[1].replace(/&nbsp;/g, " ");
  assert.equal(number(await page.locator("#stat-spelling").textContent()), number(sentSpelling));
  assert.deepEqual(b.errors, []);
});

test("an upload without automatic typography keeps one version and shows typography marks", async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-flow-")), "Povídka.txt");
  fs.writeFileSync(file, 'Řekl: "Ahoj..."\n\n- Ano  ne.\n');
  await page.goto(BASE + "/");
  await page.setInputFiles("#file", file);
  await page.locator("input[name=auto_typography]").uncheck();
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/\d+/, { timeout: SLOW });
  await page.locator("#editor p").first().waitFor();
  assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v1"]);
  assert.equal(await page.locator("h1.manuscript-title").textContent(), "Povídka");
  const said = await page.locator("#skribon-bubble").textContent();
  assert.ok(!/uvozovk/i.test(said), `a quotes line although the pass was off: ${said}`);
  assert.ok((await page.locator("#editor mark.typo-warning").count()) >= 3);
  assert.ok(await page.locator("#editor mark.typo-warning").first().getAttribute("title"));
  // A text file cannot hold formatting: the controls say so instead of dropping it on save.
  assert.ok(await page.locator('.tool[data-cmd="bold"]').isDisabled());
  assert.ok(await page.locator('.tool[data-cmd="justifyCenter"]').isDisabled());
  assert.ok(await page.locator("#format-note").isVisible());
  await shot(page, "flow-typography", false);
});

test("an unsupported file type is refused with a message and nothing is stored", async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-flow-")), "Kniha.pdf");
  fs.writeFileSync(file, "%PDF-1.4\n");
  await page.goto(BASE + "/");
  const before = await page.locator(".manuscript-item").count();
  await page.setInputFiles("#file", file);
  await page.locator("#upload-submit").click();
  await page.waitForURL(/error=nepodporovany_format/);
  assert.ok(await page.locator("#upload-error").isVisible());
  assert.equal(await page.locator(".manuscript-item").count(), before);
});

test("clicking a finding scrolls the text to it and highlights it", async () => {
  await openManuscript();
  const group = await firstNonEmptyGroup();
  const finding = group.locator(".finding").last();
  await finding.locator(".finding-go").click();
  await page.waitForTimeout(1200);
  const box = await page.locator("#hl-layer .hl-box").last().boundingBox();
  assert.ok(box, "no highlight drawn");
  assert.ok(box.y >= 0 && box.y + box.height <= 900, `highlight outside the view: ${JSON.stringify(box)}`);
  await shot(page, "flow-highlight", false);
  // Paragraphs far from the view are laid out only when they come near: the box lies over the
  // finding's text after the jump, and still once the paragraphs above it have been laid out.
  const word = await finding.getAttribute("data-word");
  const underBox = () =>
    page.evaluate(() => {
      const boxes = document.querySelectorAll("#hl-layer .hl-box:not(.prev)");
      const r = boxes[boxes.length - 1].getBoundingClientRect();
      const at = document.caretRangeFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!at || at.startContainer.nodeType !== Node.TEXT_NODE) return "";
      // The word the box's centre lies on.
      const t = at.startContainer.data;
      const letter = /[\p{L}\p{M}\p{N}]/u;
      let a = at.startOffset;
      let b = at.startOffset;
      while (a > 0 && letter.test(t[a - 1])) a--;
      while (b < t.length && letter.test(t[b])) b++;
      return t.slice(a, b);
    });
  const shownWord = await underBox();
  assert.ok(shownWord && word.includes(shownWord), `the box is over „${shownWord}“, not over „${word}“`);
  await page.evaluate(async () => {
    for (let i = 0; i < 6; i++) {
      window.scrollBy(0, -window.innerHeight);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }
    const boxes = document.querySelectorAll("#hl-layer .hl-box:not(.prev)");
    boxes[boxes.length - 1].scrollIntoView({ block: "center" });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
  await page.waitForTimeout(300);
  const after = await underBox();
  assert.ok(after && word.includes(after), `after scrolling, the box is over „${after}“, not over „${word}“`);
});

test("a dismissed finding is gone, also after a reload", async () => {
  await openManuscript();
  const group = await firstNonEmptyGroup();
  const finding = group.locator(".finding").first();
  const key = await finding.getAttribute("data-key");
  const count = num(await group.locator(".count").textContent());
  await finding.locator(".finding-dismiss").click();
  await page.waitForTimeout(600);
  await openManuscript();
  const all = await page.locator(".finding").evaluateAll((els) => els.map((e) => e.dataset.key));
  assert.ok(!all.includes(key), `still shown: ${key}`);
  const title = await group.locator(".group-title").textContent().catch(() => null);
  if (title) {
    const same = page.locator("details.group", { has: page.locator(".group-title", { hasText: title }) });
    assert.equal(num(await same.locator(".count").textContent()), count - 1);
  }
});

test("whitelisting a word removes its marks now and after a reload", async () => {
  await openManuscript();
  const mark = page.locator("#editor mark.spell-error:not(.spell-foreign)").first();
  const word = await mark.getAttribute("data-word");
  await mark.click();
  await page.locator("#spell-popover .sugg").waitFor();
  await page.getByRole("button", { name: "Přidat do slovníku tohoto rukopisu" }).click();
  await page.waitForTimeout(500);
  const marked = async () =>
    page.locator("#editor mark.spell-error").evaluateAll((els, w) => els.filter((e) => e.dataset.word.toLowerCase() === w).length, word.toLowerCase());
  assert.equal(await marked(), 0);
  await openManuscript();
  assert.equal(await marked(), 0);
  assert.ok((await page.locator("#whitelist-list .wl-word").allTextContents()).includes(word));
});

test("a word made bold and saved is bold after the reload, and the statistics follow the edit", async () => {
  await openManuscript();
  const wordsBefore = num(await page.locator("#stat-words").textContent());
  // The last paragraph with text: make its first word bold and add a word at its end.
  const target = await page.evaluate(() => {
    const ps = Array.from(document.querySelectorAll("#editor p")).filter((p) => p.textContent.trim().length > 20);
    const p = ps[ps.length - 1];
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    let t;
    let m = null;
    while (!m && (t = walker.nextNode())) m = /\p{L}{3,}/u.exec(t.data);
    const r = document.createRange();
    r.setStart(t, m.index);
    r.setEnd(t, m.index + m[0].length);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    return { index: Array.from(document.querySelectorAll("#editor p")).indexOf(p), word: m[0] };
  });
  await page.locator("#editor").focus();
  await page.keyboard.press("Control+b");
  await page.evaluate((i) => {
    const p = document.querySelectorAll("#editor p")[i];
    const r = document.createRange();
    r.selectNodeContents(p);
    r.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  }, target.index);
  await page.keyboard.type(" Skribon");
  const [response] = await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.keyboard.press("Control+s")]);
  assert.match(response.url(), /skribon_event=saved/);
  await openManuscript();
  const bold = await page.evaluate((i) => {
    const p = document.querySelectorAll("#editor p")[i];
    return Array.from(p.querySelectorAll("strong, b")).map((e) => e.textContent);
  }, target.index);
  assert.ok(bold.includes(target.word), `not bold: ${target.word} in ${JSON.stringify(bold)}`);
  assert.equal(num(await page.locator("#stat-words").textContent()), wordsBefore + 1);
  await shot(page, "flow-saved", false);
});

// Types `text` at the end of the editor's last paragraph with text.
async function typeAtEnd(p, text) {
  await p.evaluate(() => {
    const ps = Array.from(document.querySelectorAll("#editor p")).filter((x) => x.textContent.trim());
    const r = document.createRange();
    r.selectNodeContents(ps[ps.length - 1]);
    r.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await p.locator("#editor").focus();
  await p.keyboard.type(text);
}

// The page puts a long text's paragraphs in blocks (only blocks are skipped off screen); the
// writer must not meet them: joining and splitting paragraphs at a block's border saves exactly
// what the panel shows, with no paragraph lost, doubled or emptied.
test("paragraphs joined and split at the page's block borders save as the panel shows them", async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-flow-")), "Bloky.txt");
  const sent = Array.from({ length: 100 }, (_, i) => `Odstavec ${i + 1} stojí na svém místě.`);
  fs.writeFileSync(file, sent.join("\n\n") + "\n");
  await page.goto(BASE + "/");
  await page.setInputFiles("#file", file);
  await page.locator("input[name=auto_typography]").uncheck();
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/\d+/, { timeout: SLOW });
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: SLOW });
  const url = new URL(page.url()).origin + new URL(page.url()).pathname;
  const texts = () => page.evaluate(() => [...document.querySelectorAll("#editor p")].map((p) => p.textContent));
  assert.deepEqual(await texts(), sent);
  const blocks = await page.evaluate(() => [...document.querySelectorAll("#editor > .text-block")].map((d) => d.children.length));
  assert.ok(blocks.length >= 2, `no blocks: ${JSON.stringify(blocks)}`);
  const place = (which, atEnd) =>
    page.evaluate(([which, atEnd]) => {
      const block = document.querySelectorAll("#editor > .text-block")[1];
      const p = which === "first" ? block.firstElementChild : block.lastElementChild;
      const r = document.createRange();
      r.selectNodeContents(p);
      r.collapse(!atEnd);
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    }, [which, atEnd]);
  // Backspace at the start of the second block joins its first paragraph to the first block's last.
  await place("first", false);
  await page.locator("#editor").focus();
  await page.keyboard.press("Backspace");
  // Enter at the end of the second block's last paragraph starts a new one after it.
  await place("last", true);
  await page.keyboard.press("Enter");
  await page.keyboard.type("Nový odstavec.");
  const k = blocks[0];
  const want = [...sent.slice(0, k - 1), sent[k - 1] + sent[k], ...sent.slice(k + 1, k + blocks[1]), "Nový odstavec.", ...sent.slice(k + blocks[1])];
  assert.deepEqual(await texts(), want);
  const [response] = await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.keyboard.press("Control+s")]);
  assert.match(response.url(), /skribon_event=saved/);
  await page.goto(url, { timeout: SLOW });
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", null, { timeout: SLOW });
  assert.deepEqual(await texts(), want);
});

test("a panel made stale by a save in another tab is refused, keeps its text and says why", async () => {
  await openManuscript();
  const other = await b.context.newPage();
  await other.goto(manuscriptUrl, { timeout: SLOW });
  await typeAtEnd(other, " Druhá karta.");
  await Promise.all([other.waitForNavigation({ timeout: SLOW }), other.keyboard.press("Control+s")]);
  await other.close();

  await typeAtEnd(page, " Zastaralý panel.");
  const url = page.url();
  await page.keyboard.press("Control+s");
  await page.locator("#save-error").waitFor({ state: "visible", timeout: SLOW });
  assert.match(await page.locator("#save-error").textContent(), /Rukopis se mezitím změnil/);
  assert.equal(page.url(), url);
  assert.ok((await page.locator("#editor").textContent()).includes("Zastaralý panel."));
  assert.ok(await page.locator("#dirty").isVisible());
  await shot(page, "flow-stale-edit", false);
  // After a reload the other tab's save is what is stored.
  page.once("dialog", (d) => d.accept());
  await openManuscript();
  assert.ok((await page.locator("#editor").textContent()).includes("Druhá karta."));
});

test("leaving the page with unsaved edits asks first", async () => {
  const p = await b.context.newPage();
  await p.goto(manuscriptUrl, { timeout: SLOW });
  await typeAtEnd(p, " Neuloženo.");
  const asked = new Promise((resolve) => p.once("dialog", async (d) => {
    resolve(d.type());
    await d.dismiss();
  }));
  await p.close({ runBeforeUnload: true });
  assert.equal(await asked, "beforeunload");
  assert.ok(!p.isClosed(), "the page closed although the writer stayed");
  await p.evaluate(() => window.onbeforeunload = null);
  p.removeAllListeners("dialog");
  p.on("dialog", (d) => d.accept());
  await p.close({ runBeforeUnload: true });
});

test("the state before a save is listed and restoring it brings that text back", async () => {
  await openManuscript();
  const before = await page.locator("#editor").textContent();
  const states = await page.locator("#state-list li").count();
  await typeAtEnd(page, " Vrátím to.");
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.keyboard.press("Control+s")]);
  await openManuscript();
  assert.equal(await page.locator("#state-list li").count(), states + 1);
  const download = await Promise.all([page.waitForEvent("download"), page.locator(".state-download").first().click()]);
  assert.match(download[0].suggestedFilename(), /\(stav .*\)\.docx$/);
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.locator(".state-restore button").first().click()]);
  await openManuscript();
  assert.equal(await page.locator("#editor").textContent(), before);
  assert.equal(await page.locator("#state-list li").count(), states + 2);
});

test("the overview tab draws its charts", async () => {
  await openManuscript();
  await page.locator("#tab-overview").click();
  await page.locator("#trend-chart svg path.series").first().waitFor({ timeout: SLOW });
  assert.ok((await page.locator("#trend-chart path.series").count()) >= 1);
  assert.equal(await page.locator("#pace-chart rect.bar").count(), 10);
  assert.ok((await page.locator("#pace-assessment").textContent()).length > 20);
  await shot(page, "flow-overview");
  await page.locator("#trend-chart .segment-hit").nth(5).click();
  assert.ok((await page.locator("#hl-layer .hl-box").count()) >= 1);
});

test("the chapter bar jumps to a chapter and follows the scroll; the overview lists the chapters", async () => {
  await openManuscript();
  await page.locator("#tab-text").click();
  // The dedication before chapter I, then chapters I to XVIII.
  assert.equal(await page.locator("#chapter-list .chapter-link").count(), 19);
  await page.locator("#chapter-toggle").click();
  assert.ok(await page.locator("#chapter-list").isVisible());
  await page.locator("#chapter-list .chapter-link", { hasText: /^X$/ }).click();
  assert.ok(await page.locator("#chapter-list").isHidden());
  await page.waitForFunction(() => document.querySelector("#chapter-now").textContent === "X");
  await shot(page, "flow-chapters", false);
  // Scrolled back a screen, the chapter before is the current one; at the end, the last one.
  await page.evaluate(() => window.scrollBy(0, -window.innerHeight));
  await page.waitForFunction(() => document.querySelector("#chapter-now").textContent === "IX");
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => document.querySelector("#chapter-now").textContent === "XVIII");
  await page.locator("#tab-overview").click();
  assert.equal(await page.locator("#chapter-table tbody tr").count(), 19);
  const first = page.locator("#chapter-table tbody tr").nth(1);
  assert.equal(await first.locator("th").textContent(), "I");
  assert.ok(num(await first.locator("td").first().textContent()) > 100);
});

test("the overview's charts switch to chapters and back", async () => {
  await openManuscript();
  await page.locator("#tab-overview").click();
  await page.locator("#pace-chart rect.bar").first().waitFor({ timeout: SLOW });
  await page.locator('#overview-axis [data-axis="chapters"]').click();
  assert.equal(await page.locator("#pace-chart rect.bar").count(), 19);
  assert.ok((await page.locator("#pace-chart text.label").allTextContents()).includes("XVIII"));
  assert.match(await page.locator("#trend-chart").locator("xpath=..").locator(".hint").textContent(), /v každé kapitole/);
  await shot(page, "flow-overview-chapters");
  // A chapter's bar leads to the chapter's first word in the text.
  await page.locator("#pace-chart .segment-hit").nth(10).click();
  assert.ok((await page.locator("#hl-layer .hl-box").count()) >= 1);
  await page.locator("#tab-overview").click();
  await page.locator('#overview-axis [data-axis="tenths"]').click();
  assert.equal(await page.locator("#pace-chart rect.bar").count(), 10);
  assert.deepEqual(b.errors, []);
});

test("the versions view shows every version and saved state with its figures, changes and a chart", async () => {
  await openManuscript();
  const versions = await page.locator(".version-list li").count();
  const states = await page.locator("#state-list li").count();
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.locator("#revisions-link").click()]);
  assert.equal(await page.locator("h1").textContent(), "Vývoj verzí");
  const rows = page.locator("#revisions-table tbody tr");
  assert.equal(await rows.count(), versions + states);
  assert.match(await page.locator("#revisions-status").textContent(), /^Počítám verz/);
  await page.waitForFunction(() => document.querySelector("#revisions-page").dataset.loaded === "1", null, { timeout: 4 * SLOW });
  assert.match(await page.locator("#revisions-status").textContent(), /^Hotovo/);
  await shot(page, "flow-revisions");
  // Figures in every row, the Czech way, and a change against the row above from the second on.
  for (let i = 0; i < (await rows.count()); i++) {
    const findings = await rows.nth(i).locator('[data-col="findings"]').textContent();
    assert.match(findings, /^\d+,\d/, `row ${i}: ${findings}`);
    assert.equal(await rows.nth(i).locator('[data-col="findings"] .change').count(), i ? 1 : 0);
  }
  assert.match(await rows.last().locator('[data-col="diversity"]').textContent(), /\d,\d\u00a0%/);
  assert.ok((await page.locator("#revisions-chart svg path.series").count()) >= 1);
  assert.equal(await page.locator("#revisions-chart svg circle").count() >= versions + states, true);
  // Seen again (from memory now), the rows show the same figures.
  const first = await rows.allTextContents();
  await page.reload();
  await page.waitForFunction(() => document.querySelector("#revisions-page").dataset.loaded === "1", null, { timeout: SLOW });
  assert.deepEqual(await rows.allTextContents(), first);
  assert.deepEqual(b.errors, []);
});

test("the DOCX for the editor downloads with the ticked groups", async () => {
  await openManuscript();
  await page.locator("#editor-export summary").click();
  await page.locator("#editor-export input[value=typography]").uncheck();
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: SLOW }),
    page.locator("#editor-export-download").click(),
  ]);
  assert.match(download.suggestedFilename(), /pro redaktora\)\.docx$/);
  const bytes = fs.readFileSync(await download.path());
  assert.equal(bytes.subarray(0, 2).toString(), "PK");
});

test("a group switched off in the settings is gone from the page, and one manuscript can want it back", async () => {
  await page.goto(BASE + "/settings");
  await page.locator("#profile-form input[value=passive_voice]").uncheck();
  await page.locator("#profile-save").click();
  await page.waitForURL(/notice=profil/);
  assert.equal(await page.locator("#profile-form input[value=passive_voice]").isChecked(), false);
  await openManuscript();
  assert.equal(await page.locator("#group-passive").count(), 0);
  await page.locator("#manuscript-profile summary").click();
  await page.locator('select[name="pravidlo:passive_voice"]').selectOption("on");
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.locator("#manuscript-profile-save").click()]);
  assert.equal(await page.locator("#group-passive").count(), 1);
  // Back as it was, for the tests after this one.
  await page.locator("#manuscript-profile summary").click();
  await page.locator('select[name="pravidlo:passive_voice"]').selectOption("");
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.locator("#manuscript-profile-save").click()]);
  await page.goto(BASE + "/settings");
  await page.locator("#profile-form input[value=passive_voice]").check();
  await page.locator("#profile-save").click();
  await page.waitForURL(/notice=profil/);
});

test("the comparison page shows the typography pass as changed paragraphs", async () => {
  await page.goto(manuscriptUrl + "/diff", { timeout: SLOW });
  assert.equal(await page.locator("#pick-a").inputValue(), "1");
  assert.equal(await page.locator("#pick-b").inputValue(), "2");
  assert.ok((await page.locator(".diff-line.hunk").count()) >= 1);
  // The typography pass changes characters inside paragraphs; its no-break spaces are marked
  // for the switch and hidden until it is on.
  assert.ok((await page.locator(".diff-line.changed").count()) >= 1);
  assert.ok((await page.locator(".diff-line.changed .wd-sp").count()) >= 2);
  assert.equal(await page.locator(".diff-line.changed del.wd-sp:visible").count(), 0);
  await shot(page, "flow-diff", false);
});

test("a grammar finding is corrected with one click, unsaved and undone like typing", async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-flow-")), "Mluvnice.txt");
  fs.writeFileSync(file, "Přišel ke mě a řekl že zůstane.\n\nŠli bysme domů.\n");
  await page.goto(BASE + "/");
  await page.setInputFiles("#file", file);
  await page.locator("input[name=auto_typography]").uncheck();
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/\d+/, { timeout: SLOW });
  // The tab chosen on an earlier page is remembered: back to the text and its findings.
  await page.locator("#tab-text").click();
  const group = page.locator("#group-grammar");
  // The largest group starts open, and here it is this one: opened, not toggled.
  await group.evaluate((d) => { d.open = true; });
  assert.equal(await group.locator(".count").textContent(), "3");
  const first = page.locator("#editor p").first();
  await group.locator(".finding[data-category=me_mne] .finding-fix").click();
  assert.equal(await first.textContent(), "Přišel ke mně a řekl že zůstane.");
  assert.ok(await page.locator("#dirty").isVisible(), "the fix is not marked unsaved");
  // The comma finding after the fix in the same paragraph still points at its words.
  await group.locator(".finding[data-category=carka_pred_vedlejsi_vetou] .finding-fix").click();
  assert.equal(await first.textContent(), "Přišel ke mně a řekl, že zůstane.");
  assert.equal(await eventually(() => group.locator(".count").textContent(), "1"), "1");
  await page.locator("#editor").focus();
  await page.keyboard.press("Control+z");
  assert.equal(await first.textContent(), "Přišel ke mně a řekl že zůstane.");
  // Dismissed, the last one stays away after a reload (the edits were never saved).
  const leave = (d) => d.accept();
  page.on("dialog", leave);
  const last = group.locator(".finding").first();
  const key = await last.getAttribute("data-key");
  await last.locator(".finding-dismiss").click();
  await page.waitForTimeout(600);
  await page.reload();
  page.off("dialog", leave);
  const keys = await page.locator("#group-grammar .finding").evaluateAll((els) => els.map((e) => e.dataset.key));
  assert.equal(keys.length, 2);
  assert.ok(!keys.includes(key), `still shown: ${key}`);
  assert.deepEqual(b.errors, []);
});

test("night mode switched on one page is on for the next", async () => {
  await page.goto(BASE + "/");
  assert.equal(await page.evaluate(() => document.body.classList.contains("night")), false);
  await page.locator("#night-toggle").click();
  await page.waitForTimeout(300);
  await openManuscript();
  assert.equal(await page.evaluate(() => document.body.classList.contains("night")), true);
  await shot(page, "flow-night", false);
  await page.locator("#night-toggle").click();
  await page.waitForTimeout(300);
  await page.goto(BASE + "/");
  assert.equal(await page.evaluate(() => document.body.classList.contains("night")), false);
});

test("numbers are printed the Czech way on the page, in the overview and in the summary's name", async () => {
  await openManuscript();
  assert.match(await page.locator("#stat-words").textContent(), /^\d{1,3}(\u00a0\d{3})+$/);
  assert.match(await page.locator("#stat-chars").textContent(), /^\d{1,3}(\u00a0\d{3})+$/);
  assert.match(await page.locator("#stat-pages").textContent(), /^\d{1,3}(\u00a0\d{3})*,\d+$/);
  assert.match(await page.locator("#stat-diversity").textContent(), /^\d+,\d\u00a0%$/);
  assert.ok(!(await page.locator(".density-summary").textContent()).includes("."), "a decimal point in the densities");
  await page.locator("#tab-overview").click();
  await page.locator("#trend-chart svg path.series").first().waitFor({ timeout: SLOW });
  const labels = await page.locator("#pace-chart text.label").allTextContents();
  assert.ok(labels.every((t) => !/\d\.\d/.test(t)), `English decimals in the chart: ${labels}`);
  await page.locator("#tab-text").click();
  // In a plain browser the summary stays a download, offered under the manuscript's name.
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: SLOW }), page.locator("#summary-link").click()]);
  assert.equal(download.suggestedFilename(), "Babička – shrnutí.pdf");
});

// The mascot's figure and bubble must not lie over anything the writer can press.
async function mascotCovers(p) {
  return p.evaluate(() => {
    const box = document.getElementById("skribon");
    if (!box || box.hidden || getComputedStyle(box).visibility === "hidden") return [];
    const parts = [document.getElementById("skribon-figure"), document.getElementById("skribon-bubble")]
      .filter((e) => e.offsetParent !== null && (e.id !== "skribon-bubble" || e.classList.contains("show")))
      .map((e) => e.getBoundingClientRect())
      .filter((r) => r.width > 0 && r.height > 0);
    const hits = [];
    document.querySelectorAll("a[href], button, input, select, summary, .badge").forEach((c) => {
      // Not what is not drawn: the content of a closed <details> still has boxes.
      if (box.contains(c) || !c.checkVisibility()) return;
      const r = c.getBoundingClientRect();
      if (r.width < 1 || r.height < 1 || r.bottom < 0 || r.top > innerHeight) return;
      const over = parts.some((m) => r.left < m.right && m.left < r.right && r.top < m.bottom && m.top < r.bottom);
      if (over && getComputedStyle(c).visibility !== "hidden") hits.push((c.id || c.className || c.tagName) + " " + (c.textContent || "").trim().slice(0, 20));
    });
    return hits;
  });
}

// What the mascot covers once it has placed itself: a long page keeps laying out for a moment
// after it is ready (far paragraphs take their real height), and the mascot moves after it.
async function settledCovers(p) {
  let hits = await mascotCovers(p);
  for (let i = 0; i < 10 && hits.length; i++) {
    await p.waitForTimeout(300);
    hits = await mascotCovers(p);
  }
  return hits;
}

for (const size of [
  { name: "800", viewport: { width: 800, height: 900 }, scale: 1, drawer: true },
  { name: "1100", viewport: { width: 1100, height: 850 }, scale: 1, drawer: false },
  { name: "1920", viewport: { width: 1920, height: 1080 }, scale: 1, drawer: false },
  // 150 % zoom of a 1280 × 900 window: fewer CSS pixels, drawn at 1.5 device pixels each.
  { name: "zoom150", viewport: { width: 853, height: 600 }, scale: 1.5, drawer: true },
]) {
  test(`at ${size.name} the findings stay in reach and the mascot covers no control`, async () => {
    const w = await openBrowser({ viewport: size.viewport, scale: size.scale });
    try {
      const p = w.page;
      p.setDefaultTimeout(30000);
      await p.goto(BASE + "/");
      await p.evaluate(() => window.Skribon.ready);
      await p.evaluate(() => window.Skribon.react("tip", "Tohle je dost dlouhá věta maskota, aby bublina zabrala místo v rohu stránky."));
      await p.waitForTimeout(400);
      assert.deepEqual(await mascotCovers(p), [], "library");
      await shot(p, `layout-${size.name}-library`, false);

      await p.goto(manuscriptUrl, { timeout: SLOW });
      await p.evaluate(() => window.Skribon.ready);
      // The lists are laid out after the page is ready; the mascot places itself after them.
      await p.waitForFunction(() => document.documentElement.dataset.listsBuilt === "1", null, { timeout: SLOW });
      const sidebar = p.locator("#sidebar");
      const paper = await p.locator("#editor").boundingBox();
      if (size.drawer) {
        // Closed at first: the text has the width; the button opens the drawer over it.
        assert.equal(await sidebar.isVisible(), false);
        assert.ok(paper.width > size.viewport.width * 0.8, `text column ${paper.width}`);
        await p.locator("#drawer-toggle").click();
        await p.waitForTimeout(400);
        const box = await sidebar.boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= size.viewport.width + 1 && box.y <= 1, JSON.stringify(box));
        assert.equal(await p.locator("#drawer-toggle").getAttribute("aria-expanded"), "true");
        await shot(p, `layout-${size.name}-drawer`, false);
        // Going to a finding closes the drawer and shows the place.
        const group = p.locator(".groups details.group:not(.group-empty)").first();
        if ((await group.getAttribute("open")) === null) await group.locator("summary").click();
        await group.locator(".finding-go").first().click();
        await p.waitForTimeout(900);
        assert.equal(await sidebar.isVisible(), false);
        assert.ok((await p.locator("#hl-layer .hl-box").count()) >= 1);
        await p.keyboard.press("Escape");
      } else {
        // Beside the text, near the top, whatever the text's length.
        const box = await sidebar.boundingBox();
        assert.ok(box.x >= paper.x + paper.width, `sidebar at x ${box.x}, text ends at ${paper.x + paper.width}`);
        assert.ok(box.y < 600, `sidebar at y ${box.y}`);
        assert.equal(await p.locator("#drawer-toggle").isVisible(), false);
      }
      await p.evaluate(() => window.Skribon.react("tip", "Tohle je dost dlouhá věta maskota, aby bublina zabrala místo v rohu stránky."));
      await p.waitForTimeout(400);
      assert.deepEqual(await settledCovers(p), [], "manuscript page, top");
      await shot(p, `layout-${size.name}-manuscript`, false);
      // Further down, where the sidebar's lists or the text's end lie under the corner.
      await p.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await p.waitForTimeout(400);
      assert.deepEqual(await settledCovers(p), [], "manuscript page, end");
      assert.deepEqual(w.errors, []);
    } finally {
      await w.close();
    }
  });
}

test("word lists: removable where they appear, managed on the settings page, checked against the built-in ones", async () => {
  // A word added on the page can be removed there without a reload first.
  await openManuscript();
  const mark = page.locator("#editor mark.spell-error:not(.spell-foreign)").first();
  const word = await mark.getAttribute("data-word");
  await mark.click();
  await page.getByRole("button", { name: "Přidat do slovníku tohoto rukopisu" }).click();
  const entry = page.locator(`#whitelist-list li[data-word="${word}"]`);
  await entry.waitFor();
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), entry.getByRole("button", { name: `Odebrat slovo ${word}` }).click()]);
  assert.equal(await page.locator(`#whitelist-list li[data-word="${word}"]`).count(), 0);
  assert.ok((await page.locator(`#editor mark.spell-error[data-word="${word}"]`).count()) >= 1, "the word is not marked again");

  // Custom words: case does not make a new word, and built-in ones are refused with a reason.
  await page.goto(BASE + "/settings");
  const add = async (value) => {
    await page.locator("#crutch-phrase").fill(value);
    await Promise.all([page.waitForNavigation(), page.locator("#crutch-phrase").press("Enter")]);
  };
  await add("naprosto");
  await add("Naprosto");
  assert.match(await page.locator("#settings-error").textContent(), /už v seznamu je/);
  await add("vlastně");
  assert.match(await page.locator("#settings-error").textContent(), /vestavěn/);
  assert.ok((await page.locator("#builtin-crutch li").allTextContents()).includes("vlastně"));
  assert.ok((await page.locator("#builtin-cliches li").count()) >= 10);

  // The dictionary: a global word added here, listed, removed.
  await page.locator("#dictionary-word").fill("Proškovi");
  await Promise.all([page.waitForNavigation(), page.locator("#dictionary-word").press("Enter")]);
  const global = page.locator("#dictionary-global li", { hasText: "Proškovi" });
  assert.equal(await global.count(), 1);
  await shot(page, "flow-settings-dictionary");
  await Promise.all([page.waitForNavigation(), global.getByRole("button").click()]);
  assert.equal(await page.locator("#dictionary-global li", { hasText: "Proškovi" }).count(), 0);
  assert.deepEqual(b.errors, []);
});

test("deleting a manuscript after confirming in the page removes it from the library", async () => {
  await page.goto(BASE + "/");
  const before = await page.locator(".manuscript-item").count();
  await page.locator(".manuscript-item").first().getByRole("button", { name: /Smazat/ }).click();
  await Promise.all([page.waitForNavigation(), page.locator("#confirm-ok").click()]);
  assert.equal(await page.locator(".manuscript-item").count(), before - 1);
});
