// Shared pieces of the browser tests: Debian's Chromium driven by playwright-core.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const ARTIFACTS = path.join(here, "artifacts");
export const ROOT = path.resolve(here, "../..");

const FLAGS = [
  "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
];

// The Windows program under Wine (started through SKRIBON_BIN) answers several times slower,
// and the pages the stand-in server renders through it too.
const SLOWER = process.env.SKRIBON_BIN ? 4 : 1;

// A fresh browser with a new, empty profile directory; close() removes the profile.
export async function openBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "skribon-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: FLAGS,
    viewport: options.viewport || { width: 1400, height: 900 },
    deviceScaleFactor: options.scale || 1,
    locale: "cs-CZ",
    acceptDownloads: true,
  });
  const page = context.pages()[0] || (await context.newPage());
  page.setDefaultTimeout(8000 * SLOWER);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  return {
    context,
    page,
    errors,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function shot(page, name, fullPage = true) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, name + ".png"), fullPage });
}

// Reads a value until it equals `want` (compared as JSON) or the time is up, and returns the last read:
// the page updates after its own request returns, which takes longer on a loaded machine.
export async function eventually(read, want, timeout = 5000 * SLOWER) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await read();
    if (JSON.stringify(value) === JSON.stringify(want) || Date.now() > end) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
}

// One browser for all tests of a file that talk to the real program (SKRIBON_APP_URL), opened
// before the first and closed after the last; `opened` receives it.
export function withAppBrowser(opened) {
  let b;
  before(async () => {
    assert.ok(process.env.SKRIBON_APP_URL, "SKRIBON_APP_URL is not set");
    b = await openBrowser();
    b.page.setDefaultTimeout(30000 * SLOWER);
    opened(b);
  });
  after(async () => {
    if (b) await b.close();
  });
}

// How long an upload or a first analysis may take on a loaded machine.
export const SLOW = 120000;

// A file of the given content in a fresh temporary folder.
export function tempTextFile(name, content) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-live-")), name);
  fs.writeFileSync(file, content);
  return file;
}

// A DOCX of the given body parts, zipped by the system's zip; `extra` adds parts (name → XML).
export function docxFile(name, body, extra = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "skribon-docx-"));
  const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const parts = {
    "[Content_Types].xml":
      '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    "_rels/.rels":
      '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    "word/document.xml": `<?xml version="1.0" encoding="UTF-8"?><w:document ${ns}><w:body>${body}</w:body></w:document>`,
    ...extra,
  };
  for (const [part, xml] of Object.entries(parts)) {
    fs.mkdirSync(path.dirname(path.join(dir, part)), { recursive: true });
    fs.writeFileSync(path.join(dir, part), xml);
  }
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "skribon-live-")), name);
  execFileSync("zip", ["-q", "-X", "-r", out, "."], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
  return out;
}

// Uploads `file` as a new manuscript from the library page and waits for its page; returns the
// page's address.
export async function uploadManuscript(page, base, file, typography) {
  await page.goto(base + "/");
  await page.setInputFiles("#file", file);
  const box = page.locator("input[name=auto_typography]");
  if (typography) await box.check();
  else await box.uncheck();
  await page.locator("#upload-submit").click();
  await page.waitForURL(/\/manuscripts\/\d+/, { timeout: SLOW });
  await page.locator("#editor p").first().waitFor({ timeout: SLOW });
  return new URL(page.url()).origin + new URL(page.url()).pathname;
}
