// What the editor shows of a DOCX it cannot edit in place (tables, pictures, note and comment
// anchors) and each paragraph's own alignment, against the real program. Needs SKRIBON_APP_URL;
// run.sh sets it when SKRIBON_E2E_FLOWS=1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { docxFile, shot, uploadManuscript, withAppBrowser } from "./lib.mjs";

const BASE = process.env.SKRIBON_APP_URL;
let page;

withAppBrowser((opened) => {
  page = opened.page;
});

const run = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;

test("placeholders show where kept content stands and the alignment is the paragraph's own", async () => {
  // No style sheet: a paragraph without an alignment of its own is left-aligned.
  const body =
    `<w:p>${run("Babička seděla u okna a dívala se na cestu.")}</w:p>` +
    `<w:p><w:pPr><w:jc w:val="both"/></w:pPr>${run("Děti přiběhly")}<w:r><w:footnoteReference w:id="1"/></w:r>` +
    `${run(" a volaly na ni.")}</w:p>` +
    `<w:tbl><w:tr><w:tc><w:p>${run("buňka")}</w:p></w:tc></w:tr></w:tbl>` +
    `<w:p>${run("Obrázek ")}<w:r><w:drawing/></w:r>${run("visel nad kamny.")}` +
    `<w:r><w:commentReference w:id="0"/></w:r></w:p>`;
  await uploadManuscript(page, BASE, docxFile("Zastupne.docx", body), false);

  for (const kind of ["table", "picture", "footnote", "comment"]) {
    const el = page.locator(`#editor .kept[data-kept="${kind}"]`);
    assert.equal(await el.count(), 1, kind);
    const box = await el.boundingBox();
    assert.ok(box && box.width > 10 && box.height > 5, `${kind} is drawn`);
    assert.equal(await el.getAttribute("contenteditable"), "false", kind);
  }
  // They add no text and no paragraph.
  assert.deepEqual(await page.locator("#editor p").allTextContents(), [
    "Babička seděla u okna a dívala se na cestu.",
    "Děti přiběhly a volaly na ni.",
    "Obrázek visel nad kamny.",
  ]);

  const aligns = await page.locator("#editor p").evaluateAll((ps) => ps.map((p) => getComputedStyle(p).textAlign));
  assert.deepEqual(aligns, ["left", "justify", "left"]);
  // The toolbar follows the caret's paragraph.
  const pressed = async () =>
    page.locator(".tool[data-cmd^=justify]").evaluateAll((bs) => bs.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.cmd));
  await page.locator("#editor p").nth(0).click();
  await page.waitForFunction(() => document.querySelector('.tool[data-cmd="justifyLeft"]').getAttribute("aria-pressed") === "true");
  assert.deepEqual(await pressed(), ["justifyLeft"]);
  await page.locator("#editor p").nth(1).click();
  await page.waitForFunction(() => document.querySelector('.tool[data-cmd="justifyFull"]').getAttribute("aria-pressed") === "true");
  assert.deepEqual(await pressed(), ["justifyFull"]);
  await shot(page, "editor-kept-content", false);
});
