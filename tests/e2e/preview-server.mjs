// A stand-in server for looking at the pages without the real routes: it renders the page
// templates with the sample contexts of tests/fixtures/pages through `skribon render-page`,
// serves app/static and the build's generated assets under /static, and answers the small JSON endpoints the page scripts call
// (recording what they were sent, for the tests: GET /__calls).
//
// node preview-server.mjs --port N --skribon PATH --project-dir DIR [--generated DIR]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const fixtures = path.join(root, "tests/fixtures/pages");
const staticDir = path.join(root, "app/static");

const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, v, i, all) => (v.startsWith("--") ? [...acc, [v.slice(2), all[i + 1]]] : acc), [])
);
const port = parseInt(args.port || "8799", 10);
const skribon = args.skribon || path.join(root, "build/skribon");
const projectDir = args["project-dir"];
// The build writes the generated images, sounds and synonyms beside the program (a program
// started through a wrapper names its build's folder).
const staticDirs = [staticDir, args.generated || path.join(path.dirname(skribon), "generated/static")];
const dataDir = path.join(projectDir, "data");
fs.mkdirSync(dataDir, { recursive: true });

const TYPES = { ".css": "text/css", ".js": "text/javascript", ".png": "image/png", ".gif": "image/gif", ".mp3": "audio/mpeg", ".html": "text/html" };
const calls = [];

function render(page, fixture) {
  return execFileSync(skribon, ["--project-dir", projectDir, "render-page", page, path.join(fixtures, fixture)], { maxBuffer: 64 << 20 });
}

function flagToggle(name) {
  const f = path.join(dataDir, name);
  if (fs.existsSync(f)) {
    fs.unlinkSync(f);
    return false;
  }
  fs.writeFileSync(f, "");
  return true;
}

function send(res, status, type, body) {
  res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
  res.end(body);
}
const json = (res, obj, status = 200) => send(res, status, "application/json", JSON.stringify(obj));

const PAGES = {
  "/": ["index.html", "index.json"],
  "/manuscripts/1": ["manuscript.html", "manuscript.json"],
  "/manuscripts/1/diff": ["diff.html", "diff.json"],
  "/settings": ["settings.html", "settings.json"],
  "/error": ["error.html", "error.json"],
};

http
  .createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      try {
        if (req.method === "POST") calls.push({ path: url.pathname, body, accept: req.headers.accept || "" });
        const p = url.pathname;
        if (req.method === "GET" && PAGES[p]) return send(res, 200, "text/html; charset=utf-8", render(...PAGES[p]));
        if (req.method === "GET" && p.startsWith("/static/")) {
          const file = staticDirs
            .map((dir) => [dir, path.normalize(path.join(dir, p.slice("/static/".length)))])
            .find(([dir, f]) => f.startsWith(dir + path.sep) && fs.existsSync(f))?.[1];
          if (!file) return send(res, 404, "text/plain", "nenalezeno");
          return send(res, 200, TYPES[path.extname(file)] || "application/octet-stream", fs.readFileSync(file));
        }
        if (p === "/__calls") return json(res, calls);
        if (req.method === "POST" && p === "/manuscripts") {
          // An upload: a file whose name holds "chyba" fails like a corrupt file would.
          if (/filename="[^"]*chyba/.test(body)) return send(res, 500, "text/html; charset=utf-8", render("error.html", "error.json"));
          res.writeHead(303, { Location: "/manuscripts/1?skribon_event=uploaded" });
          return res.end();
        }
        if (req.method === "POST" && p === "/manuscripts/1/edit") {
          // The page's script saves with a request of its own and asks for JSON.
          if ((req.headers.accept || "").includes("application/json"))
            return json(res, { ok: true, redirect: "/manuscripts/1?skribon_event=saved" });
          res.writeHead(303, { Location: "/manuscripts/1?skribon_event=saved" });
          return res.end();
        }
        if (p === "/manuscripts/1/frequency") return send(res, 200, "application/json", fs.readFileSync(path.join(fixtures, "frequency.json")));
        if (p === "/skribon/state") return json(res, { enabled: !fs.existsSync(path.join(dataDir, "skribon_disabled.flag")) });
        if (p === "/skribon/toggle") return json(res, { enabled: !flagToggle("skribon_disabled.flag") });
        if (p === "/night-mode/toggle") return json(res, { enabled: flagToggle("night_mode.flag") });
        if (p === "/typewriter-sound/toggle") return json(res, { enabled: flagToggle("typewriter_sound.flag") });
        if (p === "/welcome/dismiss") return json(res, { ok: true });
        if (p === "/spellcheck/suggest") return json(res, { word: url.searchParams.get("word"), suggestions: ["Jan", "Jana", "Janu"] });
        if (/^\/manuscripts\/1\/(dismiss|whitelist)$/.test(p)) return json(res, { ok: true });
        send(res, 404, "text/plain; charset=utf-8", "nenalezeno");
      } catch (e) {
        send(res, 500, "text/plain; charset=utf-8", String(e && e.stack ? e.stack : e));
      }
    });
  })
  .listen(port, "127.0.0.1", () => console.log(`preview on http://127.0.0.1:${port}`));
