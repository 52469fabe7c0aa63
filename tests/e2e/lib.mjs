// Shared pieces of the browser tests: Debian's Chromium driven by playwright-core.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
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
  page.setDefaultTimeout(8000);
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
export async function eventually(read, want, timeout = 5000) {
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
    b.page.setDefaultTimeout(30000);
    opened(b);
  });
  after(async () => {
    if (b) await b.close();
  });
}
