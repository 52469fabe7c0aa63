#!/usr/bin/env python3
"""The reliability cases against the real server on 127.0.0.1, each bounded in time and count.
Prints one line of figures per case; exits non-zero when an expectation fails."""
import http.client, io, os, random, re, shutil, signal, socket, sqlite3, subprocess, sys
import contextlib, json, tempfile, threading, time, zipfile
from html import escape as html_escape

ROOT, MODE = sys.argv[1], sys.argv[2]
QUICK = MODE == "quick"
BIN = os.path.join(ROOT, "build", "skribon")
CORPUS = os.path.join(ROOT, "..", "shared", "corpus", "babicka.txt")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("  CHYBA:", what, flush=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


class Server:
    def __init__(self, project, env=None):
        self.project, self.port = project, free_port()
        self.proc = subprocess.Popen([BIN, "--project-dir", project, "serve", "--port", str(self.port)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     env=dict(os.environ, **(env or {})))
        # The socket accepts from the bind on, before the start-up's recovery has run; the
        # first answer comes only after it, so a server stopped right away has recovered.
        for _ in range(200):
            try:
                c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                c.request("GET", "/static/neni", headers={"Host": f"127.0.0.1:{self.port}"})
                c.getresponse().read()
                c.close()
                return
            except (OSError, http.client.HTTPException):
                time.sleep(0.05)
        raise RuntimeError("server did not start")

    def status(self, key):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) // 1024  # MiB
        return 0

    def request(self, method, path, body=None, headers=None, timeout=600):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        h = {"Host": f"127.0.0.1:{self.port}"}
        if method != "GET":
            h["Origin"] = f"http://127.0.0.1:{self.port}"  # as the application's pages post
        h.update(headers or {})
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, r.getheader("Location") or "", data

    def upload(self, filename, content, path="/manuscripts", typography=True, timeout=600, same_text_ok=False):
        """same_text_ok: a new version is stored even when its text is the newest's already (the
        writer's confirmation), as a step repeated after a crash sends the same file again."""
        b = "skribonhranice"
        parts = [f'--{b}\r\nContent-Disposition: form-data; name="file"; filename="{filename}"\r\n'
                 "Content-Type: application/octet-stream\r\n\r\n".encode() + content + b"\r\n"]
        if typography:
            parts.append(f'--{b}\r\nContent-Disposition: form-data; name="auto_typography"\r\n\r\non\r\n'.encode())
        if same_text_ok:
            parts.append(f'--{b}\r\nContent-Disposition: form-data; name="stejny_text"\r\n\r\n1\r\n'.encode())
        body = b"".join(parts) + f"--{b}--\r\n".encode()
        return self.request("POST", path, body, {"Content-Type": f"multipart/form-data; boundary={b}"}, timeout)

    def revision(self, page):
        """The revision token the manuscript page gives its editor now."""
        st, _, body = self.request("GET", page, timeout=120)
        m = re.search(rb'name="revision" id="save-revision" value="([^"]+)"', body)
        return m.group(1).decode() if st == 200 and m else ""

    def post_form(self, path, fields, timeout=60):
        """A multipart form as the editor's script sends it; (status, parsed JSON or None)."""
        b = "skribonhranice"
        body = b"".join(f'--{b}\r\nContent-Disposition: form-data; name="{k}"\r\n\r\n{v}\r\n'.encode()
                        for k, v in fields.items()) + f"--{b}--\r\n".encode()
        st, _, data = self.request("POST", path, body, {"Content-Type": f"multipart/form-data; boundary={b}",
                                                          "Accept": "application/json"}, timeout)
        try:
            return st, json.loads(data)
        except ValueError:
            return st, None

    def stop(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def docx(xml_body, extra=None):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        with z.open("word/document.xml", "w", force_zip64=True) as f:
            f.write(b'<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>')
            for chunk in xml_body:
                f.write(chunk)
            f.write(b"</w:body></w:document>")
        for name, chunks in (extra or {}).items():
            with z.open(name, "w", force_zip64=True) as f:
                for chunk in chunks:
                    f.write(chunk)
    return buf.getvalue()


def repeated(unit, total):
    for _ in range(total // len(unit)):
        yield unit


def word_paragraphs(words):
    """Paragraphs as a word processor writes them (properties, rsid attributes), `words` long."""
    text = open(CORPUS, encoding="utf-8").read().split()
    para, count = [], 0
    while count < words:
        n = min(120, words - count)
        w = " ".join(text[(count + i) % len(text)] for i in range(n))
        para.append(('<w:p w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3"><w:pPr><w:spacing w:after="120"/>'
                     '<w:rPr><w:lang w:val="cs-CZ"/></w:rPr></w:pPr><w:r><w:rPr><w:lang w:val="cs-CZ"/></w:rPr>'
                     f'<w:t xml:space="preserve">{w}</w:t></w:r></w:p>').encode())
        count += n
        if len(para) >= 200:
            yield b"".join(para)
            para = []
    yield b"".join(para)


def fresh_project():
    return tempfile.mkdtemp(prefix="skribon-spolehlivost-")


def timed_upload(name, content, typography=False):
    project = fresh_project()
    srv = Server(project)
    try:
        base = srv.status("VmRSS")
        t = time.time()
        st, loc, body = srv.upload(name, content, typography=typography)
        took = time.time() - t
        hwm = srv.status("VmHWM")
        return srv, project, st, loc, body, took, hwm, base
    except Exception:
        srv.stop()
        raise


def case_bombs():
    print("== Bomby a velké vstupy (VmHWM serveru)", flush=True)
    cases = [
        ("bomba v textu (300 MB po rozbalení)", "bomba.docx",
         docx([b'<w:p><w:r><w:t>'] + list(repeated(b"a" * 1048576, 300 * 1048576)) + [b"</w:t></w:r></w:p>"]), False),
        ("bomba v nečtené části (1 GB)", "obrazek.docx",
         docx(word_paragraphs(50), {"word/media/image1.bin": repeated(b"\0" * 1048576, 1024 * 1048576)}), True),
    ]
    if not QUICK:
        cases.append(("těsně pod limitem části (~120 MB XML)", "pod_limitem.docx",
                      docx([b'<w:p><w:pPr><w:rPr><w:lang w:val="cs-CZ"/></w:rPr></w:pPr>' + b"<w:r><w:t>x</w:t></w:r>" * 40000 + b"</w:p>"] * 136), True))
        cases.append(("text těsně pod limitem znaků (15,9 M znaků TXT)", "dlouhy.txt",
                      ("slovo " * (15_900_000 // 6)).encode(), True))
        cases.append(("text nad limitem znaků (17 M znaků TXT)", "nad_limitem.txt",
                      ("slovo " * (17_000_000 // 6)).encode(), False))
    for title, name, content, ok in cases:
        srv, project, st, loc, body, took, hwm, base = timed_upload(name, content)
        accepted = st == 303 and loc.startswith("/manuscripts/")
        msg = re.sub(r"<[^>]+>", " ", body.decode("utf-8", "replace"))
        m = re.search(r"(Soubor[^<]{0,200}?(příliš velký|delší než)[^.]*\.)", msg)
        print(f"  {title}: {len(content)//1024} KiB, status {st}, {took:.2f} s, VmHWM {hwm} MiB "
              f"(klidový {base} MiB){'' if accepted else ' — ' + (m.group(1) if m else msg.strip()[:160])}", flush=True)
        check(accepted == ok, f"{title}: přijato={accepted}, čekáno {ok}")
        check(ok or st in (413, 422), f"{title}: odmítnuto se stavem {st}, čekáno 413 nebo 422")
        if not ok:
            check(hwm < 300, f"{title}: VmHWM {hwm} MiB ≥ 300 MiB")
            check(took < 2.0 or "pod" in title or "nad" in title, f"{title}: odmítnutí trvalo {took:.1f} s")
        srv.stop()
        shutil.rmtree(project, ignore_errors=True)


def case_million_words():
    words = 100_000 if QUICK else 1_000_000
    print(f"== Rukopis o {words} slovech z textového editoru", flush=True)
    content = docx(word_paragraphs(words))
    srv, project, st, loc, body, took, hwm, base = timed_upload("milion.docx", content)
    check(st == 303, f"nahrání {words} slov: status {st} {body[:200]!r}")
    print(f"  nahrání: {len(content)//1024} KiB DOCX, {took:.1f} s, VmHWM {hwm} MiB", flush=True)
    t = time.time()
    st, _, page = srv.request("GET", loc.split("?")[0])
    print(f"  stránka: status {st}, {time.time()-t:.1f} s, {len(page)//1024} KiB HTML, "
          f"VmHWM {srv.status('VmHWM')} MiB, VmRSS po stránce {srv.status('VmRSS')} MiB", flush=True)
    check(st == 200, f"stránka {words} slov: status {st}")
    srv.stop()
    shutil.rmtree(project, ignore_errors=True)


def drip(port, stop):
    s = socket.create_connection(("127.0.0.1", port))
    try:
        s.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode())
        while not stop.is_set():
            s.sendall(b"X")
            stop.wait(0.5)
    except OSError:
        pass
    finally:
        s.close()


def case_slow_clients():
    print("== 50 pomalých spojení (bajt za 0,5 s)", flush=True)
    project = fresh_project()
    srv = Server(project)
    stop = threading.Event()
    threads = [threading.Thread(target=drip, args=(srv.port, stop), daemon=True) for _ in range(50)]
    for t in threads:
        t.start()
    time.sleep(1.0)
    times = []
    for _ in range(10 if QUICK else 40):
        t = time.time()
        st, _, _ = srv.request("GET", "/", timeout=10)
        times.append(time.time() - t)
        check(st == 200, f"knihovna při pomalých klientech: status {st}")
        time.sleep(0.2)
    stop.set()
    print(f"  odezva „/“: nejdéle {max(times)*1000:.0f} ms, medián {sorted(times)[len(times)//2]*1000:.0f} ms", flush=True)
    check(max(times) < 1.0, f"knihovna odpověděla až za {max(times):.2f} s")
    srv.stop()
    shutil.rmtree(project, ignore_errors=True)


def case_idle_memory():
    secs = 10 if QUICK else 60
    print(f"== Klidová paměť po {secs} s osmi klientů", flush=True)
    project = fresh_project()
    srv = Server(project)
    st, loc, _ = srv.upload("babicka.txt", open(CORPUS, "rb").read())
    page = loc.split("?")[0]
    base = srv.status("VmRSS")
    end = time.time() + secs
    errors = []

    def client(i):
        paths = [page, page + "/frequency", page + "/diff", "/", page + "/summary.pdf"]
        while time.time() < end:
            try:
                s, _, _ = srv.request("GET", paths[i % len(paths)], timeout=120)
                if s >= 500:
                    errors.append(s)
            except Exception as e:
                errors.append(str(e))
            i += 1

    ts = [threading.Thread(target=client, args=(i,)) for i in range(8)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    time.sleep(4)
    idle = srv.status("VmRSS")
    print(f"  VmRSS před {base} MiB, špička {srv.status('VmHWM')} MiB, v klidu po zátěži {idle} MiB, chyb {len(errors)}", flush=True)
    check(idle < 300, f"klidová paměť {idle} MiB")
    check(not errors, f"chyby při zátěži: {errors[:3]}")
    srv.stop()
    shutil.rmtree(project, ignore_errors=True)


def integrity(project):
    """(problems, versions): integrity, file text = row text, gap-free numbers, no leftovers."""
    problems = []
    db = sqlite3.connect(os.path.join(project, "data", "app.db"))
    if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
        problems.append("integrity_check")
    rows = db.execute("SELECT manuscript_id, version_number, stored_path, plain_text FROM manuscript_version "
                      "ORDER BY manuscript_id, version_number").fetchall()
    numbers = {}
    for mid, n, path, text in rows:
        numbers.setdefault(mid, []).append(n)
        try:
            raw = open(path, "rb").read()
        except OSError:
            problems.append(f"chybí soubor {path}")
            continue
        if raw.decode("utf-8").replace("\r\n", "\n").replace("\r", "\n") != text:
            problems.append(f"text souboru ≠ text řádku: {path}")
    for mid, ns in numbers.items():
        if ns != list(range(1, len(ns) + 1)):
            problems.append(f"mezery v číslech verzí rukopisu {mid}: {ns}")
    db.close()
    staging = os.path.join(project, "data", "upload_staging")
    if os.path.isdir(staging) and os.listdir(staging):
        problems.append(f"zbytky ve staging: {os.listdir(staging)}")
    return problems, len(rows)


def killed_during(project, work, earliest, latest):
    """Runs work(server) in a thread, kills the server with SIGKILL at a random moment, and
    returns a server started again on the same project (its start-up recovery has run)."""
    srv = Server(project)
    def run():
        try:
            work(srv)
        except Exception:
            pass  # the kill cuts the work short
    th = threading.Thread(target=run, daemon=True)
    th.start()
    time.sleep(random.uniform(earliest, latest))
    srv.stop(signal.SIGKILL)
    th.join(5)
    return Server(project)


def case_kill9():
    trials = 5 if QUICK else 30
    print(f"== kill -9 během nahrávání ({trials} pokusů)", flush=True)
    project = fresh_project()
    text = open(CORPUS, encoding="utf-8").read()
    splits = 0
    total = 0
    for trial in range(trials):
        def uploader(srv):
            for i in range(50):
                piece = text[: random.randint(1000, len(text))] + f'\n\n"Pokus {trial}..."'
                srv.upload(f"pokus{trial}_{i}.txt", piece.encode(), typography=True, timeout=30)
        srv = killed_during(project, uploader, 0.2, 1.5)
        problems, total = integrity(project)
        splits += len(problems)
        for p in problems:
            check(False, f"pokus {trial}: {p}")
        srv.stop()
    print(f"  {trials} pokusů, {total} verzí, rozporů soubor/řádek a mezer: {splits}", flush=True)
    shutil.rmtree(project, ignore_errors=True)


def case_kill9_edits():
    trials = 3 if QUICK else 30
    print(f"== kill -9 během ukládání úprav ({trials} pokusů)", flush=True)
    project = fresh_project()
    text = open(CORPUS, encoding="utf-8").read()
    paragraphs = [p for p in text.split("\n\n") if p.strip()][:400]
    srv = Server(project)
    st, loc, _ = srv.upload("upravy.txt", "\n\n".join(paragraphs).encode(), typography=False)
    check(st == 303, f"nahrání k úpravám: status {st}")
    page = loc.split("?")[0]
    srv.stop()
    splits = saves = 0
    for trial in range(trials):
        def saver(srv):
            nonlocal saves
            # Each save names the state it was based on, as the page does; the answer names the
            # next one.
            revision = srv.revision(page)
            for i in range(50):
                chosen = random.sample(paragraphs, random.randint(50, len(paragraphs)))
                html = "".join(f"<p>{html_escape(p)} {trial}.{i}</p>" for p in chosen)
                st, answer = srv.post_form(page + "/edit", {"html": html, "revision": revision}, timeout=30)
                if st == 200:
                    saves += 1
                    revision = answer["revision"]
        srv = killed_during(project, saver, 0.3, 2.0)
        problems, _ = integrity(project)
        leftovers = [f for _, _, files in os.walk(os.path.join(project, "data", "manuscripts"))
                     for f in files if ".novy" in f]
        if leftovers:
            problems.append(f"zbytky rozepsaných souborů: {leftovers}")
        splits += len(problems)
        for p in problems:
            check(False, f"pokus {trial}: {p}")
        srv.stop()
    print(f"  {trials} pokusů, {saves} potvrzených uložení, rozporů soubor/řádek: {splits}", flush=True)
    check(saves > 0, "žádné úpravy se neuložily")
    shutil.rmtree(project, ignore_errors=True)


def snapshot(project):
    """What the writer's library holds: each version's text with its history count, each
    manuscript's dismissals; and what does not agree: files and rows, history rows and copies,
    journals and unfinished files left after the start-up's recovery."""
    problems, _ = integrity(project)
    db = sqlite3.connect(os.path.join(project, "data", "app.db"))
    versions = db.execute("SELECT v.manuscript_id, v.version_number, v.plain_text, "
                          "(SELECT COUNT(*) FROM version_state s WHERE s.version_id = v.id) "
                          "FROM manuscript_version v ORDER BY 1, 2").fetchall()
    dismissed = db.execute("SELECT manuscript_id, finding_key FROM dismissed_finding ORDER BY 1, 2").fetchall()
    state_paths = {p for (p,) in db.execute("SELECT stored_path FROM version_state")}
    db.close()
    for p in state_paths:
        if not os.path.exists(p):
            problems.append(f"stav historie bez souboru: {p}")
    root = os.path.join(project, "data", "manuscripts")
    for dirpath, _, files in os.walk(root):
        for f in files:
            full = os.path.join(dirpath, f)
            if os.path.basename(dirpath) == "historie" and full not in state_paths:
                problems.append(f"kopie v historii bez řádku: {f}")
            if f == ".ukladani" or ".novy" in f or ".zpet" in f:
                problems.append(f"zbytek rozepsaného ukládání: {f}")
    return problems, (tuple(versions), tuple(dismissed))


def crash_template():
    """A manuscript with a dismissed finding and one edit saved (so there is a state to restore)."""
    project = fresh_project()
    srv = Server(project)
    text = "Úvod.\n\nPak prostě odešel.\n\nDlouhá věta tady, která pokračuje dál."
    st, loc, _ = srv.upload("kroky.txt", text.encode(), typography=False)
    page = loc.split("?")[0]
    check(st == 303, f"nahrání pro kroky: status {st}")
    st, _, _ = srv.request("POST", page + "/dismiss", "key=crutch_words%7C1%7C4%7Cprost%C4%9B".encode(),
                           {"Content-Type": "application/x-www-form-urlencoded", "Accept": "application/json"})
    check(st == 200, f"skrytí zjištění: status {st}")
    st, _ = srv.post_form(page + "/edit", {"html": "<p>Nový začátek.</p><p>Úvod.</p><p>Pak prostě odešel.</p>"
                                                   "<p>Dlouhá věta tady, která pokračuje dál.</p>",
                                           "revision": srv.revision(page)})
    check(st == 200, f"první úprava: status {st}")
    srv.stop()
    return project, page


def crash_operations(page):
    """Each operation: (name, work(server) -> whether the server answered success)."""
    def edit(srv):
        html = ("<p>Vložený odstavec.</p><p>Nový začátek.</p><p>Úvod.</p><p>Pak prostě odešel.</p>"
                "<p>Dlouhá věta tady, která pokračuje dál.</p>")
        st, answer = srv.post_form(page + "/edit", {"html": html, "revision": srv.revision(page)})
        return st == 200 and answer and answer.get("ok")

    def restore(srv):
        st, _, body = srv.request("GET", page)
        state = re.search(rb'/history/(\d+)/restore', body).group(1).decode()
        st, answer = srv.post_form(f"{page}/history/{state}/restore", {"revision": srv.revision(page)})
        return st == 200 and answer and answer.get("ok")

    def upload(srv):
        st, loc, _ = srv.upload("nova.txt", 'Řekl "ahoj"... a odešel.\n\nDruhý odstavec.'.encode(), typography=True)
        return st == 303 and loc.startswith("/manuscripts/")

    def new_version(srv):
        st, loc, _ = srv.upload("dalsi.txt", 'Předmluva "nová"...\n\nÚvod.\n\nPak prostě odešel.'.encode(),
                                path=page + "/versions", typography=True, same_text_ok=True)
        return st == 303 and loc.startswith(page)

    return [("uložení úprav", edit), ("obnovení stavu", restore), ("nahrání s typografií", upload),
            ("nová verze s typografií", new_version)]


def case_crash_steps():
    """Every step of a save, a restore, an upload and a new version cut off by a crash in turn;
    after a restart the library must hold the state before or after (for an upload the stored
    version may lack its typography version), with files, rows, history and dismissals agreeing,
    and the state after wherever the server had answered success."""
    print("== Pád v každém kroku (SKRIBON_TEST_CRASH_AT)", flush=True)
    project, page = crash_template()
    _, before = snapshot(project)
    # The rows name their files by absolute path: each trial starts from the same state put back
    # in the same place.
    pristine = project + "-vychozi"
    shutil.copytree(project, pristine)
    for name, work in crash_operations(page):
        results, after, steps = [], None, []
        for n in range(1, 60):
            shutil.rmtree(project)
            shutil.copytree(pristine, project)
            srv = Server(project, {"SKRIBON_TEST_CRASH_AT": str(n)})
            try:
                told = work(srv)
            except (OSError, http.client.HTTPException, AttributeError):
                told = False
            try:
                srv.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
            crashed = srv.proc.poll() is not None
            step = ""
            if crashed:
                m = re.search(rb"SKRIBON_CRASH ([^\n]*)", srv.proc.stderr.read())
                step = m.group(1).decode() if m else "?"
            else:
                srv.stop()
            Server(project).stop()  # the start-up's recovery runs, then a clean stop
            problems, state = snapshot(project)
            for p in problems:
                check(False, f"{name}, krok {n} ({step}): {p}")
            if not crashed:
                check(told, f"{name}: bez pádu neuspělo")
                after = state
                break
            steps.append(step)
            results.append((n, step, told, state))
        check(after is not None and after != before, f"{name}: operace nic nezměnila")
        # An upload stored without its typography version: the newest row missing.
        versions, dismissed = after
        partial = (versions[:-1], dismissed) if "typografií" in name else None
        kinds = {"před": 0, "po": 0, "bez typografie": 0}
        for n, step, told, state in results:
            if state == after:
                kinds["po"] += 1
            elif state == before and not told:
                kinds["před"] += 1
            elif state == partial and not told:
                kinds["bez typografie"] += 1
            else:
                check(False, f"{name}, krok {n} ({step}): po restartu {'ohlášeno uložení, ale ' if told else ''}"
                             f"stav není ani před, ani po: {state}")
        print(f"  {name}: {len(results)} kroků, po restartu stav před {kinds['před']}×, po {kinds['po']}×, "
              f"verze bez typografie {kinds['bez typografie']}×", flush=True)
        check(len(results) >= 4, f"{name}: jen {len(results)} kroků")
    shutil.rmtree(project, ignore_errors=True)
    shutil.rmtree(pristine, ignore_errors=True)


@contextlib.contextmanager
def small_tmpfs(size):
    """A tmpfs of `size` mounted for the case, or None (said why) where it cannot be."""
    if os.geteuid() != 0:
        print("  přeskočeno: připojit tmpfs smí jen root")
        yield None
        return
    mnt = tempfile.mkdtemp(prefix="skribon-plny-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mnt]).returncode != 0:
        print("  přeskočeno: tmpfs nelze připojit")
        os.rmdir(mnt)
        yield None
        return
    try:
        yield mnt
    finally:
        subprocess.run(["umount", mnt])
        os.rmdir(mnt)


def case_full_disk():
    print("== Plný disk (tmpfs 3 MB)", flush=True)
    with small_tmpfs("3m") as mnt:
        if mnt:
            full_disk_uploads(mnt)


def full_disk_uploads(mnt):
    srv = Server(mnt)
    piece = open(CORPUS, "rb").read()[:250_000]
    messages, stored = set(), 0
    for i in range(30):
        st, loc, body = srv.upload(f"plny{i}.txt", piece + f"\n\n\"{i}...\"".encode(), typography=True, timeout=60)
        if st == 303 and loc.startswith("/manuscripts/"):
            stored += 1
        else:
            msg = re.sub(r"\s+", " ", re.sub(r"<[^>]+>", " ", body.decode("utf-8", "replace")))
            m = re.search(r"(Soubor se nepodařilo[^.]*\.|Rukopis byl uložen[^.]*\.|[^.]*místa[^.]*\.|Chyba databáze[^.]*\.)", msg)
            messages.add((st, m.group(1).strip() if m else msg[:200]))
    srv.stop()
    problems, total = integrity(mnt)
    print(f"  uloženo {stored} nahrání ({total} verzí), odpovědi po zaplnění:", flush=True)
    for st, m in sorted(messages)[:5]:
        print(f"    {st}: {m}")
    check(messages, "disk se nezaplnil")
    check(all("místa" in m for _, m in messages), "plný disk nebyl ohlášen jako plný disk")
    check(not any("Input/output" in m for _, m in messages), "hlášení „Input/output error“")
    for p in problems:
        check(False, f"plný disk: {p}")


def files_under(root, skip=()):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs
                  if os.path.join(d, f) not in skip and not f.startswith("app.db-"))


def case_full_disk_paths():
    """Every write path on a disk with almost no space left: each refused with the plain word
    that the disk is full, nothing half-stored, everything as before after a restart, and the
    same save stored once space is freed."""
    print("== Plný disk na každé cestě zápisu (tmpfs 4 MB)", flush=True)
    with small_tmpfs("4m") as mnt:
        if mnt:
            full_disk_paths(mnt)


def full_disk_paths(mnt):
    filler = os.path.join(mnt, "vypln")
    srv = Server(mnt)
    text = open(CORPUS, "rb").read()[:300_000]
    st, loc, _ = srv.upload("plny.txt", text, typography=False)
    check(st == 303, f"nahrání před zaplněním: status {st}")
    page = loc.split("?")[0]
    st, _ = srv.post_form(page + "/edit", {"html": "<p>Úvod.</p>" + "".join(
        f"<p>{html_escape(p)}</p>" for p in text.decode().split("\n\n")[:300]), "revision": srv.revision(page)})
    check(st == 200, f"úprava před zaplněním: status {st}")
    revision = srv.revision(page)
    _, _, body = srv.request("GET", page)
    state = re.search(rb'/history/(\d+)/restore', body).group(1).decode()
    srv.stop()
    srv = Server(mnt)
    _, before = snapshot(mnt)
    listing = files_under(os.path.join(mnt, "data"))
    # The disk filled up to its last 8 KiB: every write below needs more.
    with open(filler, "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass
    os.truncate(filler, max(0, os.path.getsize(filler) - 8192))
    html = "<p>Na plný disk.</p>" + "".join(f"<p>{html_escape(p)}</p>" for p in text.decode().split("\n\n")[:300])
    # The small files first: a failed large write frees what it had written.
    operations = [
        ("shrnutí v PDF", lambda: srv.request("GET", page + "/summary.pdf")),
        ("soubor pro redaktora", lambda: srv.request("GET", page + "/editor.docx")),
        ("nahrání", lambda: srv.upload("dalsi.txt", text, typography=True, timeout=60)),
        ("nová verze", lambda: srv.upload("dalsi.txt", text, path=page + "/versions", typography=True, timeout=60,
                                          same_text_ok=True)),
        ("uložení úprav", lambda: srv.post_form(page + "/edit", {"html": html, "revision": revision})),
        ("obnovení stavu", lambda: srv.post_form(f"{page}/history/{state}/restore", {"revision": revision})),
    ]
    fitted = False
    for name, op in operations:
        answer = op()
        st = answer[0]
        raw = answer[-1]
        msg = raw.get("error", "") if isinstance(raw, dict) else re.sub(
            r"\s+", " ", re.sub(r"<[^>]+>", " ", (raw or b"").decode("utf-8", "replace")))
        if name in ("soubor pro redaktora", "shrnutí v PDF") and st == 200:
            print(f"  {name}: vešlo se", flush=True)
            fitted = True
            continue
        m = re.search(r"[Nn]a disku[^.]*místa[^.]*\.", msg)
        print(f"  {name}: {st} {m.group(0).strip() if m else msg[:160]}", flush=True)
        check(st == 507, f"{name}: status {st}, čekáno 507")
        check(m is not None, f"{name}: plný disk nebyl ohlášen jako plný disk: {msg[:200]}")
    srv.stop()
    Server(mnt).stop()
    problems, after = snapshot(mnt)
    for p in problems:
        check(False, f"plný disk: {p}")
    check(after == before, "plný disk: po odmítnutých zápisech se rukopis změnil")
    left = [f for f in files_under(os.path.join(mnt, "data"))
            if f not in listing and not (fitted and f.startswith("exports/"))]
    check(not left, f"plný disk: napůl uložené soubory {left}")
    os.remove(filler)
    srv = Server(mnt)
    st, _ = srv.post_form(page + "/edit", {"html": html, "revision": srv.revision(page)})
    check(st == 200, f"uložení po uvolnění místa: status {st}")
    srv.stop()


for case in (case_bombs, case_slow_clients, case_kill9, case_kill9_edits, case_crash_steps, case_full_disk, case_full_disk_paths,
             case_idle_memory, case_million_words):
    t = time.time()
    case()
    print(f"  ({time.time()-t:.0f} s)", flush=True)


# --- Costs proportional to the text: each hostile input next to a real novel of its size. ---
# Run after the cases above, with their own verdict folded into the same exit status. The limits
# are checked on processor time (user + system): the wall clock of a machine shared with builds
# says more about the neighbours than about the program; both are printed.

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def analyze_cost(path):
    """(exit status, wall seconds, processor seconds, peak resident MiB, stdout bytes) of
    `skribon analyze path`."""
    t = time.time()
    proc = subprocess.Popen([BIN, "analyze", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out_len = 0
    while True:
        chunk = proc.stdout.read(1 << 20)
        if not chunk:
            break
        out_len += len(chunk)
    proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return (proc.returncode, time.time() - t, usage.ru_utime + usage.ru_stime,
            usage.ru_maxrss // 1024, out_len)


def upload_cost(name, content):
    """(status, wall seconds, server's processor seconds, server's peak MiB, idle MiB) of one
    upload to a fresh server."""
    project = fresh_project()
    srv = Server(project)
    try:
        base, cpu = srv.status("VmRSS"), cpu_seconds(srv.proc.pid)
        t = time.time()
        st, _, _ = srv.upload(name, content, typography=False)
        return st, time.time() - t, cpu_seconds(srv.proc.pid) - cpu, srv.status("VmHWM"), base
    finally:
        srv.stop()
        shutil.rmtree(project, ignore_errors=True)


def case_docx_parts_near_limits():
    print("== Části DOCX těsně pod limity rozbalení (analyze a nahrání; vedle skutečného románu)", flush=True)
    novel = os.path.join(ROOT, "..", "shared", "corpus", "babicka.docx")
    text_unit = b"<w:p><w:r><w:t>" + b"slovo " * 1000 + b"</w:t></w:r></w:p>"
    markup_unit = (b'<w:p><w:pPr><w:rPr><w:lang w:val="cs-CZ"/></w:rPr></w:pPr>'
                   + b"<w:r><w:t>x</w:t></w:r>" * 40000 + b"</w:p>")
    big = 120 * 1048576
    cases = [
        ("část textu 120 MB (nad limitem znaků)", "text120.docx",
         lambda: docx(repeated(text_unit, big)), False),
        ("část prázdných odstavců 120 MB", "odstavce120.docx",
         lambda: docx(repeated(b"<w:p/>" * 10000, big)), False),
        ("tři části po 64 MB", "tri_casti.docx",
         lambda: docx(repeated(text_unit, 64 * 1048576),
                      {"word/styles.xml": repeated(b"<w:style/>" * 1000, 64 * 1048576),
                       "word/comments.xml": repeated(b"<w:comment/>" * 1000, 64 * 1048576)}), False),
    ]
    if not QUICK:
        cases.append(("část značek 125 MB (5,4 M znaků textu)", "znacky125.docx",
                      lambda: docx([markup_unit] * 136), True))
    work = tempfile.mkdtemp(prefix="skribon-meze-")
    try:
        st, took, cpu, rss, _ = analyze_cost(novel)
        print(f"  román babicka.docx: analyze {took:.2f} s ({cpu:.2f} s CPU), {rss} MiB", flush=True)
        for title, name, make, readable in cases:
            content = make()
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(content)
            st, took, cpu, rss, _ = analyze_cost(path)
            print(f"  {title}: {len(content)//1024} KiB DOCX; analyze {took:.2f} s ({cpu:.2f} s CPU), "
                  f"{rss} MiB, stav {st}", flush=True)
            check((st == 0) == readable, f"{title}: analyze skončil se stavem {st}")
            if not readable:
                check(cpu < 3.0 and rss < 400, f"{title}: analyze {cpu:.1f} s CPU, {rss} MiB (mez 3 s, 400 MiB)")
            ust, utook, ucpu, hwm, base = upload_cost(name, content)
            print(f"    nahrání: status {ust}, {utook:.2f} s ({ucpu:.2f} s CPU serveru), VmHWM {hwm} MiB "
                  f"(klidový {base} MiB)", flush=True)
            check((ust == 303) == readable, f"{title}: nahrání se stavem {ust}")
            check(ucpu < 3.0 and hwm < 400, f"{title}: nahrání {ucpu:.1f} s CPU, VmHWM {hwm} MiB (mez 3 s, 400 MiB)")
            os.remove(path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_repeated_word():
    words = 200_000 if QUICK else 400_000
    print(f"== Jedno slovo {words}krát proti skutečnému románu stejné délky (analyze a stránka)", flush=True)
    hostile = ("slovo " * words).encode()
    novel_text = open(CORPUS, encoding="utf-8").read()
    chars = len(hostile)
    novel = (novel_text * (chars // len(novel_text) + 1))[:chars].encode()
    work = tempfile.mkdtemp(prefix="skribon-slovo-")
    figures = {}
    try:
        for label, name, content in (("román", "roman.txt", novel), ("jedno slovo", "slovo.txt", hostile)):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(content)
            st, took, cpu, rss, out = analyze_cost(path)
            check(st == 0, f"{label}: analyze skončil se stavem {st}")
            srv, project, ust, loc, body, utook, _, base = timed_upload(name, content)
            t, c = time.time(), cpu_seconds(srv.proc.pid)
            pst, _, page = srv.request("GET", loc.split("?")[0])
            ptook, pcpu = time.time() - t, cpu_seconds(srv.proc.pid) - c
            hwm = srv.status("VmHWM")
            srv.stop()
            shutil.rmtree(project, ignore_errors=True)
            check(ust == 303 and pst == 200, f"{label}: nahrání {ust}, stránka {pst}")
            figures[label] = (cpu, rss, pcpu, hwm)
            print(f"  {label}: {chars} znaků; analyze {took:.2f} s ({cpu:.2f} s CPU), {rss} MiB, "
                  f"JSON {out//1024} KiB; stránka {ptook:.2f} s ({pcpu:.2f} s CPU), {len(page)//1024} KiB "
                  f"HTML, VmHWM serveru {hwm} MiB", flush=True)
        (nt, nr, npt, nh), (ht, hr, hpt, hh) = figures["román"], figures["jedno slovo"]
        check(ht <= 2 * nt, f"analyze jednoho slova {ht:.1f} s CPU > 2 × {nt:.1f} s románu")
        check(hr <= 2 * nr, f"analyze jednoho slova {hr} MiB > 2 × {nr} MiB románu")
        check(hpt <= 2 * npt, f"stránka jednoho slova {hpt:.2f} s CPU > 2 × {npt:.2f} s románu")
        check(hh <= 2 * nh, f"paměť serveru se stránkou jednoho slova {hh} MiB > 2 × {nh} MiB u románu")
    finally:
        shutil.rmtree(work, ignore_errors=True)


for case in (case_docx_parts_near_limits, case_repeated_word):
    t = time.time()
    case()
    print(f"  ({time.time()-t:.0f} s)", flush=True)
print("Selhalo:" if failures else "Vše prošlo.", len(failures) or "")
sys.exit(1 if failures else 0)
