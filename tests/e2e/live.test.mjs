// What the manuscript page does at once, what the comparison shows by default and what an upload
// says, against the real program with small manuscripts of its own. Needs SKRIBON_APP_URL; run.sh
// sets it when SKRIBON_E2E_FLOWS=1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { SLOW, docxFile, eventually, shot, tempTextFile, uploadManuscript, withAppBrowser } from "./lib.mjs";

const BASE = process.env.SKRIBON_APP_URL;
const NBSP = "\u00a0";
let b;
let page;

const num = (text) => parseInt(String(text).replace(/\s/g, ""), 10);

const tempFile = tempTextFile;
const docx = docxFile;
const uploadNew = (file, typography) => uploadManuscript(page, BASE, file, typography);

// A new version from the manuscript page, as the writer sends one; waits for the page after it.
async function uploadVersion(file) {
  await Promise.all([page.waitForNavigation({ timeout: SLOW }), page.setInputFiles("#version-file", file)]);
  await page.locator("#editor p").first().waitFor({ timeout: SLOW });
}

withAppBrowser((opened) => {
  b = opened;
  page = opened.page;
});

test("a whitelisted name and its inflected forms lose their marks and the count at once", async () => {
  await uploadNew(
    tempFile(
      "Carson.txt",
      "Carson přišel pozdě.\n\nViděl jsem Carsona u vody, mluvil s Carsonem a dal to Carsonovi.\n\n" +
        "Přišel ke mě a řekl že zůstane. Pak přišel Brumlíkx.\n"
    ),
    false
  );
  const carsons = () =>
    page.locator("#editor mark.spell-error").evaluateAll((els) => els.map((e) => e.dataset.word).filter((w) => w.startsWith("Carson")).sort());
  assert.deepEqual(await carsons(), ["Carson", "Carsona", "Carsonem", "Carsonovi"]);
  const before = num(await page.locator("#stat-spelling").textContent());
  await page.locator('#editor mark.spell-error[data-word="Carson"]').click();
  await page.getByRole("button", { name: "Přidat do slovníku tohoto rukopisu" }).click();
  // No reload: the marks, the count and the dictionary's list follow the answer.
  assert.deepEqual(await eventually(carsons, []), []);
  assert.equal(num(await page.locator("#stat-spelling").textContent()), before - 4);
  assert.deepEqual(await page.locator("#whitelist-list .wl-word").allTextContents(), ["Carson"]);
  assert.ok(await page.locator('#editor mark.spell-error[data-word="Brumlíkx"]').count(), "another word stays marked");
  await page.reload();
  assert.deepEqual(await carsons(), []);
  assert.equal(num(await page.locator("#stat-spelling").textContent()), before - 4);
});

test("a dismissed finding leaves its list and its group's count at once", async () => {
  const group = page.locator("#group-grammar");
  await group.evaluate((d) => { d.open = true; });
  const count = num(await group.locator(".count").textContent());
  const finding = group.locator(".finding").first();
  const key = await finding.getAttribute("data-key");
  await finding.locator(".finding-dismiss").click();
  await eventually(() => group.locator(`.finding[data-key="${key}"]`).count(), 0);
  assert.equal(num(await group.locator(".count").textContent()), count - 1);
});

test("the comparison shows the two newest uploads, whole words, and hidden characters only when asked", async () => {
  const url = await uploadNew(tempFile("Prokop.txt", 'Prokop šel "domů" a v noci spal.\n\nRáno vstal s chutí.\n'), true);
  assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v2", "v1"]);
  // The second upload has no-break spaces after the one-letter words, as the writer's own file.
  await uploadVersion(tempFile("Prokop.txt", `Prokůp šel „domů“ a${NBSP}v${NBSP}noci spal.\n\nRáno vstal s${NBSP}chutí.\n`));
  assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v3", "v2", "v1"]);
  // The newest version offers no comparison with itself; the others do.
  assert.equal(await page.locator(".version-list li").first().locator(".version-compare").count(), 0);
  assert.equal(await page.locator(".version-list li").nth(1).locator(".version-compare").count(), 1);

  await page.locator("#diff-link").click();
  await page.waitForURL(/\/diff/);
  assert.equal(await page.locator("#pick-a").inputValue(), "1");
  assert.equal(await page.locator("#pick-b").inputValue(), "3");
  // Whole words and marks, never letters inside a word.
  assert.deepEqual(await page.locator(".diff-line.changed del.wd:not(.wd-sp)").allTextContents(), ["Prokop", '"', '"']);
  assert.deepEqual(await page.locator(".diff-line.changed ins.wd:not(.wd-sp)").allTextContents(), ["Prokůp", "„", "“"]);
  // Hidden characters: nothing to see until asked, then each marked.
  const shownSpaces = () => page.locator(".wd-sp:visible, .inv-only:visible").count();
  // Neither a background nor an outline may draw a box around a space.
  const boxed = () =>
    page.locator("ins.wd-sp").evaluateAll(
      (els) => els.filter((e) => getComputedStyle(e).backgroundColor !== "rgba(0, 0, 0, 0)" || getComputedStyle(e).outlineStyle !== "none").length
    );
  assert.equal(await page.locator("#show-invisibles").isChecked(), false);
  assert.equal(await page.locator(".diff-line.changed.inv-only:visible").count(), 0, "a paragraph changed only in spaces is left out");
  assert.equal(await page.locator("del.wd-sp:visible").count(), 0);
  assert.equal(await boxed(), 0);
  await shot(page, "live-diff-hidden", false);
  await page.locator("#show-invisibles").check();
  assert.ok((await shownSpaces()) >= 4);
  assert.ok((await boxed()) >= 3);
  await page.locator("#show-invisibles").uncheck();
  await page.goto(url);
});

test("the same text uploaded again is stored only after the writer says so", async () => {
  const same = tempFile("Prokop.txt", `Prokůp šel „domů“ a${NBSP}v${NBSP}noci spal.\n\nRáno vstal s${NBSP}chutí.\n`);
  const questions = [];
  let answer = false;
  const onDialog = async (d) => {
    questions.push(d.message());
    if (answer) await d.accept();
    else await d.dismiss();
  };
  page.on("dialog", onDialog);
  try {
    await page.setInputFiles("#version-file", same);
    await eventually(() => questions.length, 1);
    assert.equal(questions[0], "Tento soubor má stejný text jako nejnovější verze. Přesto nahrát?");
    await page.waitForTimeout(500);
    assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v3", "v2", "v1"]);
    await page.reload();
    assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v3", "v2", "v1"], "nothing stored meanwhile");
    answer = true;
    await uploadVersion(same);
    assert.equal(questions.length, 2);
    assert.deepEqual(await page.locator(".version-no").allTextContents(), ["v4", "v3", "v2", "v1"]);
  } finally {
    page.off("dialog", onDialog);
  }
});

test("the notice of tracked changes comes only with insertions or deletions; ODT is offered", async () => {
  await page.goto(BASE + "/");
  assert.match(await page.locator("#file").getAttribute("accept"), /\.odt/);
  assert.match(await page.locator("#dropzone-hint").textContent(), /ODT/);
  const comment =
    '<w:p><w:commentRangeStart w:id="0"/><w:r><w:t>Babička měla syna.</w:t></w:r><w:commentRangeEnd w:id="0"/>' +
    '<w:r><w:commentReference w:id="0"/></w:r></w:p>';
  const comments = {
    "word/comments.xml":
      '<?xml version="1.0" encoding="UTF-8"?><w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
      '<w:comment w:id="0" w:author="R"><w:p><w:r><w:t>Dobře.</w:t></w:r></w:p></w:comment></w:comments>',
  };
  await uploadNew(docx("Komentar.docx", comment, comments), false);
  const notices = await page.locator(".manuscript-page .alert").allTextContents();
  assert.ok(!notices.some((t) => /sledované změny/.test(t)), `a comment is no tracked change: ${notices.join(" | ")}`);
  assert.match(await page.locator("#version-file").getAttribute("accept"), /\.odt/);
  const inserted = '<w:p><w:r><w:t>Babička měla </w:t></w:r><w:ins w:id="1" w:author="R"><w:r><w:t>dceru.</w:t></w:r></w:ins></w:p>';
  await uploadNew(docx("Zmeny.docx", inserted), false);
  assert.match((await page.locator(".manuscript-page .alert").allTextContents()).join(" | "), /sledované změny/);
});

test("a repeated inflected word is offered synonyms in its own form", async () => {
  await uploadNew(tempFile("Koně.txt", "Viděl rychlého koně a vedle rychlého psa, za nimi šel rychlého kroku kočí.\n"), false);
  const group = page.locator(".groups details.group", { has: page.locator('.finding[data-category="opakovani"]') }).first();
  await group.evaluate((d) => { d.open = true; });
  const rep = group.locator('.finding[data-category="opakovani"][data-word="rychlého"]').first();
  await rep.locator(".finding-synonyms .syn").first().waitFor({ timeout: SLOW });
  const offered = await rep.locator(".finding-synonyms .syn").allTextContents();
  assert.ok(offered.includes("zbrklého") && offered.includes("pohotového"), JSON.stringify(offered));
  assert.equal(await rep.locator(".syn-base").count(), 0);
  await shot(page, "live-synonyms-inflected", false);
  await rep.locator(".finding-synonyms .syn", { hasText: "zbrklého" }).click();
  assert.match(await page.locator("#editor").textContent(), /zbrklého/);
});
