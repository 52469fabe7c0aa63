/* Tabs, export, the welcome note, uploads of a new version. */
import { App, $, $$, page, id, dirty, setSubmitting } from "./state.js";
import { reportUnsaved } from "./editor.js";

function suggestedFilename() {
  let name = (page.dataset.name || "").replace(/[<>:"/\\|?*\x00-\x1f]/g, "_").trim().replace(/^\.+|\.+$/g, "");
  if (!name) name = "rukopis";
  return name + "." + (page.dataset.fileType || "docx");
}

async function exportManuscript(waitMs) {
  const api = await App.whenBridge(waitMs || 0);
  if (!api) {
    // No desktop window: the browser downloads the newest version.
    location.href = `/manuscripts/${id}/export`;
    if (window.Skribon) window.Skribon.react("export");
    return;
  }
  try {
    const res = App.bridgeResult(await api.export_manuscript(parseInt(id, 10), suggestedFilename()));
    if (res.ok) {
      App.toast("Rukopis uložen: " + res.path);
      if (window.Skribon) window.Skribon.react("export");
    } else if (res.error === "cancelled") {
      App.toast("Export zrušen.");
    } else if (res.error === "not_found") {
      App.toast("Rukopis už neexistuje.", true);
    } else {
      App.toast("Export se nezdařil: " + res.error, true);
      if (window.Skribon) window.Skribon.react("export_failed");
    }
  } catch (e) {
    App.toast("Export se nezdařil: " + (e && e.message ? e.message : e), true);
  }
}

export function showTab(which) {
  const text = which === "text";
  $("#tab-text").setAttribute("aria-selected", text ? "true" : "false");
  $("#tab-overview").setAttribute("aria-selected", text ? "false" : "true");
  $("#tab-text").tabIndex = text ? 0 : -1;
  $("#tab-overview").tabIndex = text ? -1 : 0;
  $("#panel-text").hidden = !text;
  $("#panel-overview").hidden = text;
  if (!text && window.Overview) window.Overview.load(id);
}

export function initTabs() {
  const tabs = [$("#tab-text"), $("#tab-overview")];
  tabs.forEach((t, i) => {
    t.addEventListener("click", () => showTab(i === 0 ? "text" : "overview"));
    t.addEventListener("keydown", (e) => {
      if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
        const other = tabs[1 - i];
        other.focus();
        other.click();
      }
    });
  });
}

export function initMisc() {
  // Back from the settings (own words, the dictionary for all manuscripts) the browser may
  // show this page as it was left; without unsaved edits it is fetched again, so its marks,
  // counts and lists follow what changed there.
  window.addEventListener("pageshow", (e) => {
    if (e.persisted && !dirty) location.reload();
  });
  const welcome = $("#welcome-dismiss");
  if (welcome)
    welcome.addEventListener("click", async () => {
      try {
        await App.post("/welcome/dismiss");
      } catch (e) {
        /* shown again next time; nothing lost */
      }
      $("#welcome").remove();
      if (window.Skribon) window.Skribon.react("tip");
    });
  if (parseInt(page.dataset.versions, 10) < 2) {
    $("#diff-link").hidden = true;
    $$(".version-compare").forEach((a) => (a.hidden = true));
  }
  $("#export-link").addEventListener("click", (e) => {
    if (App.bridge()) {
      e.preventDefault();
      exportManuscript();
    }
  });
  const vfile = $("#version-file");
  vfile.addEventListener("change", () => {
    if (!vfile.files.length) return;
    if (dirty && !window.confirm("Máte neuložené změny. Nahráním nové verze o ně přijdete. Pokračovat?")) {
      vfile.value = "";
      return;
    }
    setSubmitting(true);
    App.uploadWithProgress($("#version-form"), $("#version-progress"));
  });
  $$(".state-restore").forEach((f) =>
    f.addEventListener("submit", (e) => {
      if (dirty && !window.confirm("Máte neuložené změny. Obnovením dřívějšího stavu o ně přijdete. Pokračovat?")) {
        e.preventDefault();
        return;
      }
      setSubmitting(true);
    })
  );
  reportUnsaved();
  if (App.query.get("error") === "nepodporovany_format") $("#format-error").hidden = false;
  const wantsExport = App.query.get("export") === "1";
  App.dropQueryKeys(["export", "skribon_event"]);
  if (wantsExport) exportManuscript(1500);
}
