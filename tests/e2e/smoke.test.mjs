// The pages and their scripts, rendered from the sample contexts in tests/fixtures/pages and
// served by preview-server.mjs (which records what the scripts post). Needs SKRIBON_PREVIEW_URL.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { SLOW, eventually, openBrowser, shot } from "./lib.mjs";

const BASE = process.env.SKRIBON_PREVIEW_URL;
let b;
let page;

async function calls() {
  const res = await fetch(BASE + "/__calls");
  return res.json();
}

async function callsTo(path) {
  return (await calls()).filter((c) => c.path === path);
}

async function openGroupOf(selector) {
  const group = page.locator("details.group", { has: page.locator(selector) });
  if (!(await group.getAttribute("open") !== null)) await group.locator("summary").click();
  return group;
}

before(async () => {
  assert.ok(BASE, "SKRIBON_PREVIEW_URL is not set");
});
beforeEach(async () => {
  if (b) await b.close();
  b = await openBrowser();
  page = b.page;
});
after(async () => {
  if (b) await b.close();
});

test("library lists manuscripts with escaped names, Czech plurals and the format error", async () => {
  await page.goto(BASE + "/");
  await shot(page, "preview-library");
  const items = page.locator(".manuscript-item");
  assert.equal(await items.count(), 3);
  assert.equal(await items.nth(1).locator(".manuscript-name").textContent(), 'Ráno <u Jana> & "spol."');
  assert.equal(await page.locator(".manuscript-name u").count(), 0);
  const versions = await page.locator(".versions").allTextContents();
  assert.deepEqual(versions, ["2 verze", "1 verze", "0 verzí"]);
  assert.match(await items.nth(0).locator(".words").textContent(), /61\u00a0325 slov/);
  assert.match(await items.nth(2).locator(".words").textContent(), /bez textu/);
  assert.match(await page.locator("#upload-error").textContent(), /DOCX, DOC, ODT nebo TXT/);
  assert.ok(await page.locator("input[name=auto_typography]").isChecked());
  assert.deepEqual(b.errors, []);
});

test("deleting asks in the page and posts only after confirmation", async () => {
  await page.goto(BASE + "/");
  const before = (await callsTo("/manuscripts/2/delete")).length;
  await page.locator(".manuscript-item").first().getByRole("button", { name: /Smazat/ }).click();
  const dialog = page.locator("#confirm-dialog");
  assert.ok(await dialog.isVisible());
  assert.match(await page.locator("#confirm-text").textContent(), /Babička/);
  await page.locator("#confirm-cancel").click();
  assert.equal((await callsTo("/manuscripts/2/delete")).length, before);
  await page.locator(".manuscript-item").first().getByRole("button", { name: /Smazat/ }).click();
  await Promise.all([page.waitForNavigation(), page.locator("#confirm-ok").click()]);
  assert.equal((await callsTo("/manuscripts/2/delete")).length, before + 1);
});

test("clicking a repetition highlights it and its previous occurrence in view", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await openGroupOf(".finding[data-category=opakovani]");
  await page.locator(".finding[data-category=opakovani] .finding-go").click();
  const boxes = page.locator("#hl-layer .hl-box");
  assert.equal(await eventually(() => boxes.count(), 2), 2);
  assert.equal(await page.locator("#hl-layer .hl-box.prev").count(), 1);
  // The highlighted box covers the second "ticho" of paragraph 2: both measured at one moment,
  // as the page may still be scrolling smoothly to them.
  const { box, word } = await page.evaluate(() => {
    const b = document.querySelectorAll("#hl-layer .hl-box")[1].getBoundingClientRect();
    const p = document.querySelectorAll("#editor p")[2];
    const r = document.createRange();
    const t = p.firstChild;
    const at = t.data.indexOf("ticho", t.data.indexOf("ticho") + 1);
    r.setStart(t, at);
    r.setEnd(t, at + 5);
    const q = r.getBoundingClientRect();
    return { box: { x: b.x, y: b.y, width: b.width }, word: { x: q.x, y: q.y, w: q.width } };
  });
  assert.ok(Math.abs(box.x - word.x) < 3 && Math.abs(box.y - word.y) < 3, JSON.stringify({ box, word }));
  assert.ok(Math.abs(box.width - word.w) < 4);
  await shot(page, "preview-highlight", false);
});

test("a density spike highlights its whole paragraph; a finding without place says so", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await openGroupOf(".finding[data-category=ukazovaci_zajmeno]");
  await page.locator(".finding[data-category=ukazovaci_zajmeno] .finding-go").click();
  assert.ok((await page.locator("#hl-layer .hl-box").count()) >= 1);
  await page.locator("#group-names summary").click();
  await page.locator("#group-names .finding-go").click();
  assert.match(await page.locator("#toast").textContent(), /celého textu/);
});

test("the finding lists are one tab stop per group, arrows move inside, Enter jumps into the text and Esc back", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  await page.waitForFunction(() => [...document.querySelectorAll(".groups details.group")].every((d) => d.dataset.built));
  // Only the groups' headings are in the tab order; nothing inside a list is.
  const stops = await page.evaluate(() =>
    [...document.querySelectorAll(".groups summary, .groups button")].filter((el) => el.tabIndex >= 0).map((el) => el.tagName)
  );
  assert.deepEqual([...new Set(stops)], ["SUMMARY"]);
  assert.equal(stops.length, await page.locator(".groups details.group").count());

  const group = await openGroupOf(".finding[data-category=opakovani]");
  const items = group.locator(".finding");
  await group.locator("summary").focus();
  await page.keyboard.press("ArrowDown");
  assert.ok(await items.first().locator(".finding-go").evaluate((el) => el === document.activeElement));
  // Right and left walk the finding's own buttons (synonyms, dismissal).
  await page.keyboard.press("ArrowRight");
  assert.ok(await page.evaluate(() => document.activeElement.closest(".finding") && !document.activeElement.classList.contains("finding-go")));
  await page.keyboard.press("ArrowLeft");
  assert.ok(await items.first().locator(".finding-go").evaluate((el) => el === document.activeElement));
  await page.keyboard.press("ArrowUp");
  assert.ok(await group.locator("summary").evaluate((el) => el === document.activeElement));
  await page.keyboard.press("ArrowDown");

  // Enter: the caret stands at the finding's place in the text, which has the focus.
  const li = items.first();
  const want = await li.evaluate((el) => ({ para: +el.dataset.para, offset: +el.dataset.offset, word: el.dataset.word }));
  await page.keyboard.press("Enter");
  const caret = await page.evaluate(() => {
    const sel = getSelection();
    const p = sel.anchorNode.parentElement.closest("#editor p");
    const r = document.createRange();
    r.setStart(p, 0);
    r.setEnd(sel.anchorNode, sel.anchorOffset);
    return {
      focused: document.activeElement.id,
      collapsed: sel.isCollapsed,
      para: [...document.querySelectorAll("#editor p")].indexOf(p),
      before: r.toString().length,
      after: sel.anchorNode.data.slice(sel.anchorOffset),
    };
  });
  assert.equal(caret.focused, "editor");
  assert.ok(caret.collapsed);
  assert.equal(caret.para, want.para);
  assert.equal(caret.before, want.offset);
  assert.ok(caret.after.startsWith(want.word), JSON.stringify(caret));
  assert.equal(await page.locator("#hl-layer .hl-box:not(.prev)").count(), 1);

  await page.keyboard.press("Escape");
  assert.ok(await li.locator(".finding-go").evaluate((el) => el === document.activeElement));
  assert.equal(await page.locator("#hl-layer .hl-box").count(), 0);
});

test("dismissing a finding posts its key and removes it with the group count", async () => {
  await page.goto(BASE + "/manuscripts/1");
  const group = await openGroupOf(".finding[data-category=berlickove_slovo]");
  assert.equal(await group.locator(".count").textContent(), "2");
  await group.locator(".finding").first().locator(".finding-dismiss").click();
  assert.equal(await eventually(() => group.locator(".finding").count(), 1), 1);
  assert.equal(await group.locator(".count").textContent(), "1");
  const posted = await callsTo("/manuscripts/1/dismiss");
  assert.equal(new URLSearchParams(posted.at(-1).body).get("key"), "berlickove_slovo|0|8|vlastně");
});

test("a spelling mark offers suggestions, replaces the word, and whitelisting removes its marks", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.locator("mark.spell-error").first().click();
  const pop = page.locator("#spell-popover");
  await pop.locator(".sugg button", { hasText: "Jana" }).waitFor();
  await shot(page, "preview-suggestions", false);
  await pop.locator(".sugg button", { hasText: "Jan" }).first().click();
  assert.equal(await page.locator("mark.spell-error").count(), 0);
  assert.match(await page.locator("#editor p").first().textContent(), /ráno\. Jan vstal/);
  assert.equal(await page.locator("#stat-spelling").textContent(), "0");

  await page.reload();
  await page.locator("mark.spell-error").first().click();
  await page.getByRole("button", { name: "Přidat do slovníku všech rukopisů" }).click();
  assert.equal(await eventually(() => page.locator("mark.spell-error").count(), 0), 0);
  const posted = (await callsTo("/manuscripts/1/whitelist")).at(-1);
  // Sent as a multipart form (the list of marked words can be long).
  const field = (name) => posted.body.match(new RegExp(`name="${name}"\\r?\\n\\r?\\n([^\\r\\n]*)`))?.[1] ?? null;
  assert.equal(field("word"), "Jann");
  assert.equal(field("scope"), "global");
  assert.match(posted.accept, /application\/json/);
  assert.equal(await page.locator("#whitelist-list li").first().locator(".wl-word").textContent(), "Jann");
});

test("typography marks carry their label as a tooltip and whitelist entries show their scope", async () => {
  await page.goto(BASE + "/manuscripts/1");
  assert.equal(await page.locator("mark.typo-warning").first().getAttribute("title"), "trojtečka → elipsa");
  const entries = page.locator("#whitelist-list li");
  assert.equal(await entries.count(), 2);
  assert.equal(await entries.nth(0).locator(".wl-scope").count(), 1);
  assert.equal(await entries.nth(1).locator(".wl-scope").count(), 0);
  assert.equal(await entries.nth(1).locator("form:not(.wl-model)").getAttribute("action"), "/manuscripts/1/whitelist/2/delete");
  assert.equal(await entries.nth(1).locator("form.wl-model").getAttribute("action"), "/manuscripts/1/whitelist/2/model");
});

test("Ctrl+B makes the selection bold and saving posts the panel without stray whitespace", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.evaluate(() => {
    const t = document.querySelectorAll("#editor p")[4].firstChild;
    const r = document.createRange();
    r.setStart(t, 4);
    r.setEnd(t, 7);
    const s = getSelection();
    s.removeAllRanges();
    s.addRange(r);
  });
  await page.locator("#editor").focus();
  await page.keyboard.press("Control+b");
  assert.ok(!(await page.locator("#dirty").isHidden()));
  await Promise.all([page.waitForNavigation(), page.keyboard.press("Control+s")]);
  const posted = (await callsTo("/manuscripts/1/edit")).at(-1);
  assert.match(posted.body, /name="html"\r\n\r\n<p class="no-indent">Bylo to/);
  assert.match(posted.body, /Ten <(b|strong)>den<\/(b|strong)> byl/);
  assert.match(posted.body, /name="export"\r\n\r\n0/);
  assert.match(posted.body, /ten plot\.<\/p>\r\n/);
});

test("export uses the desktop bridge when present, also when asked for by ?export=1", async () => {
  await page.addInitScript(() => {
    window.__exports = [];
    window.skribonApi = {
      export_manuscript: (id, name) => {
        window.__exports.push([id, name]);
        return Promise.resolve({ ok: true, path: "/home/spisovatel/Desktop/" + name });
      },
      toggle_fullscreen: () => Promise.resolve(null),
    };
  });
  await page.goto(BASE + "/manuscripts/1?export=1&skribon_event=export");
  const exported = [[1, "Ráno _u Jana_ & _spol._.docx"]];
  assert.deepEqual(await eventually(() => page.evaluate(() => window.__exports), exported), exported);
  await page.locator("#toast").filter({ hasText: /Desktop/ }).waitFor({ state: "attached" });
  assert.equal(new URL(page.url()).search, "");
  await page.locator("#export-link").click();
  assert.equal((await page.evaluate(() => window.__exports)).length, 2);
});

test("the overview draws the charts and a click on a segment jumps into the text", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.locator("#tab-overview").click();
  await page.locator("#trend-chart svg").waitFor();
  assert.equal(await page.locator("#trend-chart path.series").count(), 5);
  assert.equal(await page.locator("#pace-chart rect.bar").count(), 10);
  assert.equal(await page.locator("#density-chart path.series").count(), 1);
  assert.equal(await page.locator("#terms-table tbody tr").count(), 6);
  await page.locator("#term-picker .chip", { hasText: "večer" }).click();
  assert.equal(await page.locator("#trend-chart path.series").count(), 6);
  assert.match(await page.locator("#pace-assessment").textContent(), /příliš krátký/);
  await shot(page, "preview-overview");
  await page.locator("#trend-chart .segment-hit").nth(4).click();
  assert.ok(await page.locator("#panel-text").isVisible());
  assert.equal(await page.locator("#hl-layer .hl-box").count(), 1);
});

test("the comparison shows removed and added paragraphs and signed deltas", async () => {
  await page.goto(BASE + "/manuscripts/1/diff");
  assert.equal(await page.locator(".diff-line.hunk").count(), 2);
  assert.deepEqual(await page.locator(".diff-line.hunk").allTextContents(),
                   ["Dříve odstavec 2, nyní odstavec 2", "Přidáno: odstavec 5"]);
  // The edited paragraph keeps its old words unmarked and shows only what came in.
  assert.equal(await page.locator(".diff-line.changed").count(), 1);
  assert.equal(await page.locator(".diff-line.changed del").count(), 0);
  assert.equal((await page.locator(".diff-line.changed ins").allTextContents()).join(""), " a ticho bylo i v\u00a0domě");
  assert.equal(await page.locator(".diff-line.added").count(), 1);
  // The no-break space gets a visible mark only while the switch is on, and the switch is remembered.
  const nbspMark = () => page.locator(".inv-nbsp").evaluate((el) => getComputedStyle(el, "::after").content);
  assert.equal(await nbspMark(), "none");
  await page.locator("#show-invisibles").check();
  assert.equal(await nbspMark(), '"°"');
  await page.reload();
  assert.ok(await page.locator("#show-invisibles").isChecked());
  await page.locator("#show-invisibles").uncheck();
  assert.deepEqual(await page.locator(".delta").allTextContents(), ["+1", "−12", "−0,1"]);
  assert.equal(await page.locator("#pick-a").inputValue(), "1");
  assert.equal(await page.locator("#pick-b").inputValue(), "2");
});

test("night mode set on one page is there on the next; the mascot can be hidden", async () => {
  await page.goto(BASE + "/settings");
  const wasNight = await page.evaluate(() => document.body.classList.contains("night"));
  await page.locator("#night-toggle").click();
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => document.body.classList.contains("night")), !wasNight);
  await page.goto(BASE + "/manuscripts/1");
  assert.equal(await page.evaluate(() => document.body.classList.contains("night")), !wasNight);
  await shot(page, "preview-night");
  if (!wasNight) {
    await page.locator("#night-toggle").click();
    await page.waitForTimeout(200);
  }
  await page.locator("#skribon").waitFor();
  await page.locator("#skribon-toggle").click();
  await page.waitForTimeout(1500);
  assert.ok(await page.locator("#skribon").isHidden());
  await page.reload();
  await page.waitForTimeout(300);
  assert.ok(await page.locator("#skribon").isHidden());
  await page.locator("#skribon-toggle").click();
  await page.waitForTimeout(300);
  assert.ok(await page.locator("#skribon").isVisible());
});

test("pages fit the window at 150 % zoom without sideways scrolling", async () => {
  await b.close();
  b = await openBrowser({ viewport: { width: 933, height: 600 }, scale: 1.5 });
  page = b.page;
  for (const [path, name] of [["/", "library"], ["/manuscripts/1", "manuscript"], ["/manuscripts/1/diff", "diff"], ["/settings", "settings"], ["/error", "error"]]) {
    await page.goto(BASE + path);
    const over = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(over <= 0, `${path} scrolls sideways by ${over}px`);
    await shot(page, "zoom150-" + name, false);
  }
  assert.deepEqual(b.errors, []);
});

test("typewriter sounds play for letters, space and Enter only while switched on", async () => {
  await page.addInitScript(() => {
    window.__played = [];
    HTMLMediaElement.prototype.play = function () {
      window.__played.push(this.src.replace(/^.*\/sounds\//, ""));
      return Promise.resolve();
    };
  });
  await page.goto(BASE + "/manuscripts/1");
  const on = (await page.locator("body").getAttribute("data-typewriter")) === "1";
  if (on) {
    await page.locator("#sound-toggle").click();
    await page.waitForTimeout(200);
  }
  await page.locator("#editor p").first().click();
  await page.keyboard.type("a");
  assert.deepEqual(await page.evaluate(() => window.__played), []);
  await page.locator("#sound-toggle").click();
  await page.waitForTimeout(200);
  assert.equal(await page.locator("body").getAttribute("data-typewriter"), "1");
  await page.locator("#editor p").first().click();
  await page.keyboard.type("b ");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Control+ArrowLeft");
  const played = await page.evaluate(() => window.__played);
  assert.equal(played.length, 3);
  assert.match(played[0], /^pismeno[123]\.mp3$/);
  assert.deepEqual(played.slice(1), ["mezernik.mp3", "enter.mp3"]);
  await page.locator("#sound-toggle").click();
  await page.waitForTimeout(200);
});

test("a repeated word offers synonyms from the thesaurus, and one replaces it in the text", async () => {
  await page.goto(BASE + "/manuscripts/1");
  const li = await openGroupOf(".finding[data-category=opakovani]");
  const rep = li.locator(".finding[data-category=opakovani]");
  // The thesaurus arrives after the page is ready; the server reads it at its first request,
  // which takes a while on a slow machine (the Windows program under Wine).
  await rep.locator(".finding-synonyms .syn").first().waitFor({ timeout: SLOW });
  const synonyms = await rep.locator(".finding-synonyms .syn").allTextContents();
  assert.ok(synonyms.length >= 1 && synonyms.length <= 3, JSON.stringify(synonyms));
  await rep.locator(".finding-synonyms .syn").first().click();
  const text = await page.locator("#editor p").nth(2).textContent();
  assert.ok(text.startsWith(`Venku bylo ticho a ${synonyms[0]} bylo i v domě.`), text);
  assert.ok(!(await page.locator("#dirty").isHidden()));
});

test("an upload shows its progress and lands on the manuscript, a failed one on the error page", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "skribon-upload-"));
  fs.writeFileSync(path.join(dir, "Kapitola.txt"), "Byl pozdní večer.\n".repeat(2000));
  fs.writeFileSync(path.join(dir, "chyba.docx"), "není to docx");
  await page.goto(BASE + "/");
  await page.setInputFiles("#file", path.join(dir, "Kapitola.txt"));
  assert.equal(await page.locator("#dropzone-file").textContent(), "Kapitola.txt");
  assert.equal(await page.locator("#name").getAttribute("placeholder"), "Kapitola");
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/1/);
  const form = (await callsTo("/manuscripts")).at(-1).body;
  assert.match(form, /name="auto_typography"\r\n\r\n1/);
  assert.match(form, /filename="Kapitola.txt"/);
  await page.waitForTimeout(300);
  assert.equal(new URL(page.url()).search, "");

  await page.goto(BASE + "/");
  await page.locator("input[name=auto_typography]").uncheck();
  await page.setInputFiles("#file", path.join(dir, "chyba.docx"));
  await page.locator("#upload-submit").click();
  await page.locator(".error-page").waitFor();
  assert.match(await page.locator(".error-message").textContent(), /Soubor se nepodařilo načíst/);
  const failed = (await callsTo("/manuscripts")).at(-1).body;
  assert.doesNotMatch(failed, /auto_typography/);
});

test("?export=1 waits for a bridge that arrives late, and without one downloads", async () => {
  await page.addInitScript(() => {
    window.__exports = [];
    setTimeout(() => {
      window.skribonApi = {
        export_manuscript: (id, name) => {
          window.__exports.push([id, name]);
          return Promise.resolve(JSON.stringify({ ok: false, error: "cancelled" }));
        },
      };
      window.dispatchEvent(new Event("skribonApiReady"));
    }, 400);
  });
  await page.goto(BASE + "/manuscripts/1?export=1");
  assert.equal(await eventually(() => page.evaluate(() => (window.__exports || []).length), 1), 1);
  await page.locator("#toast").filter({ hasText: /zrušen/ }).waitFor({ state: "attached" });

  await b.close();
  b = await openBrowser();
  page = b.page;
  // Its page comes from `skribon render-page`, slow under Wine: the wait covers that too.
  const exportRequest = page.waitForRequest((r) => r.url().endsWith("/manuscripts/1/export"), { timeout: SLOW });
  await page.goto(BASE + "/manuscripts/1?export=1");
  await exportRequest;
});

test("the keyboard reaches suggestions: Alt+Enter on a marked word, Escape back to the text", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.evaluate(() => {
    const t = document.querySelector("#editor mark.spell-error").firstChild;
    const r = document.createRange();
    r.setStart(t, 2);
    r.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.locator("#editor").focus();
  await page.keyboard.press("Alt+Enter");
  await page.locator("#spell-popover .sugg button").first().waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.closest("#spell-popover") !== null), true);
  await page.keyboard.press("Escape");
  assert.ok(await page.locator("#spell-popover").isHidden());
  assert.equal(await page.evaluate(() => document.activeElement.id), "editor");
  assert.equal(await page.locator("#editor p").count(), 5);
});

test("typing spaces in the panel gives plain spaces, not no-break spaces", async () => {
  await page.goto(BASE + "/manuscripts/1");
  await page.evaluate(() => {
    const p = document.querySelectorAll("#editor p")[4];
    const r = document.createRange();
    r.selectNodeContents(p);
    r.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.locator("#editor").focus();
  await page.keyboard.type(" A  pak ");
  const text = await page.locator("#editor p").nth(4).textContent();
  assert.ok(text.endsWith("ten plot. A  pak "), JSON.stringify(text));
  assert.ok(!text.includes("\u00a0"), "no-break space typed");
});
