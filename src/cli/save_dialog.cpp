/*
 * Chooses the save dialog for downloads. A non-empty SKRIBON_TEST_SAVE_ANSWER takes precedence on
 * every system. Otherwise Windows gets the common Save As dialog, and other systems get no dialog.
 * The Windows filter list is a wide string of label/pattern pairs, each ending in a null, with one
 * more null closing the list.
 */
#include "cli/save_dialog.hpp"

#include "core/platform.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>
#include <objbase.h>
#endif

namespace skribon::cli {

namespace {

using export_bridge::SaveDialogRequest;
using Answer = std::optional<std::vector<std::string>>;

#ifdef _WIN32
// "Dokument Word (*.docx)" gives the pair the dialog wants: the label and "*.docx".
void add_filter(std::wstring& filters, const std::string& label) {
    // rfind takes the last parentheses. For "Dokument Word (*.docx)", open is 14 and close is 21,
    // so the pattern is substr(15, 6) = "*.docx". A label without them gets "*.*".
    auto open = label.rfind('(');
    auto close = label.rfind(')');
    std::string pattern = open != std::string::npos && close != std::string::npos && close > open
                              ? label.substr(open + 1, close - open - 1)
                              : "*.*";
    // path_from_utf8 serves here as the UTF-8 to wide conversion.
    filters += platform::path_from_utf8(label).wstring();
    filters.push_back(L'\0');
    filters += platform::path_from_utf8(pattern).wstring();
    filters.push_back(L'\0');
}

Answer ask_windows(const SaveDialogRequest& r) {
    std::wstring filters;
    for (const auto& f : r.filters) add_filter(filters, f);
    add_filter(filters, "Všechny soubory (*.*)");
    filters.push_back(L'\0');
    std::wstring initial = r.initial_dir.wstring();
    std::wstring title = platform::path_from_utf8(r.title).wstring();
    std::wstring name = platform::path_from_utf8(r.proposed_name).wstring();
    // The dialog writes the chosen path into this buffer. The proposed name is copied so at least
    // one null stays at the end.
    std::vector<wchar_t> file(32768, L'\0');
    name.copy(file.data(), std::min(name.size(), file.size() - 1));

    // The request runs on a server thread; the dialog needs COM there. Its owner is a hidden
    // topmost window, so the dialog opens in front of the browser window that asked for it.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HWND owner =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"Beta Skribon", WS_POPUP, 0,
                        0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (owner) SetForegroundWindow(owner);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filters.c_str();
    // The index is 1-based, so the request's first filter is preselected.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrTitle = title.c_str();
    // NOCHANGEDIR keeps the process's working directory as it was after the dialog.
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    BOOL chosen = GetSaveFileNameW(&ofn);
    if (owner) DestroyWindow(owner);
    // Only a successful CoInitializeEx is balanced, so a failed one is never uninitialized.
    if (SUCCEEDED(com)) CoUninitialize();
    // Cancel and dialog errors both give nullopt.
    if (!chosen) return std::nullopt;
    return std::vector<std::string>{platform::path_to_utf8(std::filesystem::path(file.data()))};
}
#endif

}  // namespace

export_bridge::SaveDialog program_save_dialog() {
    std::string answer = platform::env_utf8("SKRIBON_TEST_SAVE_ANSWER");
    if (!answer.empty())
        return [answer](const SaveDialogRequest&) -> Answer {
            // Any relative answer, "cancel" included, acts as a cancelled dialog.
            if (!platform::path_from_utf8(answer).is_absolute()) return std::nullopt;
            return std::vector<std::string>{answer};
        };
#ifdef _WIN32
    return ask_windows;
#else
    // nullptr: no dialog of the program's own.
    return nullptr;
#endif
}

}  // namespace skribon::cli
