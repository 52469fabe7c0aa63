/* Library page: drag-and-drop upload with progress. */
(function () {
  "use strict";
  const { $ } = window.App;

  document.addEventListener("DOMContentLoaded", () => {
    const form = $("#upload-form");
    if (!form) return;
    const drop = $("#dropzone");
    const input = $("#file");
    const title = $("#dropzone-file");
    const name = $("#name");
    const submit = $("#upload-submit");

    function showChosen() {
      const f = input.files && input.files[0];
      drop.classList.toggle("has-file", !!f);
      title.textContent = f ? f.name : "Přetáhněte sem soubor s rukopisem";
      if (f && name && !name.value) name.placeholder = f.name.replace(/\.[^.]*$/, "");
    }

    drop.addEventListener("click", (e) => {
      if (e.target !== input) input.click();
    });
    drop.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        input.click();
      }
    });
    input.addEventListener("change", showChosen);
    ["dragenter", "dragover"].forEach((t) =>
      drop.addEventListener(t, (e) => {
        e.preventDefault();
        drop.classList.add("over");
      })
    );
    ["dragleave", "drop"].forEach((t) => drop.addEventListener(t, () => drop.classList.remove("over")));
    drop.addEventListener("drop", (e) => {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) {
        input.files = e.dataTransfer.files;
        showChosen();
      }
    });
    // Dropping a file anywhere on the page should not make the browser open it.
    window.addEventListener("dragover", (e) => e.preventDefault());
    window.addEventListener("drop", (e) => e.preventDefault());

    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!input.files || !input.files.length) {
        window.App.toast("Nejdřív vyberte soubor s rukopisem.", true);
        drop.focus();
        return;
      }
      window.App.uploadWithProgress(form, $("#upload-progress"), () => (submit.disabled = true));
    });
  });
})();
