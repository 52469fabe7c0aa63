/*
 * Runs a wxWidgets window whose web view shows the local server's pages and gives them a small
 * native bridge. The injected script posts JSON messages carrying an id, a method and arguments.
 * on_message dispatches them to fullscreen, export, download-saving and unsaved-state handlers,
 * then answers by calling window.__skribonResolve with the same id. Closing with unsaved edits is
 * a round trip: on_close asks, the page's save runs, and its close_after_save message reaches
 * after_save on a later event-loop turn. run_window must set g_options before wxEntry creates the
 * App, whose OnInit builds the Frame and records it in g_frame for present.
 */
#include "desktop/desktop_window.hpp"

#include <httplib.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace skribon::desktop {

namespace {

// Points at run_window's argument only while its event loop runs; OnInit dereferences it without a
// check.
const WindowOptions* g_options = nullptr;
class Frame;
Frame* g_frame = nullptr;  // the open window, touched on the toolkit's thread only

// Injected into every page: promise-returning bridge calls over the toolkit's message channel.
const char* BRIDGE_SCRIPT = R"JS(
(function () {
  if (window.skribonApi) return;
  var pending = {}, next = 1;
  function channel() {
    if (window.skribonBridge && window.skribonBridge.postMessage) return window.skribonBridge;
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.skribonBridge)
      return window.webkit.messageHandlers.skribonBridge;
    if (window.chrome && window.chrome.webview) return window.chrome.webview;
    return null;
  }
  function call(method, args) {
    return new Promise(function (resolve) {
      var ch = channel();
      if (!ch) { resolve({ ok: false, error: "bridge_unavailable" }); return; }
      var id = next++;
      pending[id] = resolve;
      ch.postMessage(JSON.stringify({ id: id, method: method, args: args }));
    });
  }
  window.__skribonResolve = function (id, result) {
    var resolve = pending[id];
    delete pending[id];
    if (resolve) resolve(result);
  };
  window.skribonApi = {
    toggle_fullscreen: function () { return call("toggle_fullscreen", []); },
    export_manuscript: function (id, name) { return call("export_manuscript", [id, name]); },
    save_download: function (path, name) { return call("save_download", [String(path), String(name || "")]); },
    set_unsaved: function (unsaved) { return call("set_unsaved", [!!unsaved]); },
    close_after_save: function (ok, message) { return call("close_after_save", [!!ok, String(message || "")]); }
  };
})();
)JS";

// "Dokument Word (*.docx)" -> "Dokument Word (*.docx)|*.docx"
std::string wildcard_for(const std::vector<std::string>& filters) {
    // Entries are joined with "|". A filter without a parenthesised part gets "*", so "Readme"
    // becomes "Readme|*". rfind uses the last pair of parentheses.
    std::string out;
    for (const auto& f : filters) {
        auto open = f.rfind('(');
        auto close = f.rfind(')');
        std::string pattern = open != std::string::npos && close > open
                                  ? f.substr(open + 1, close - open - 1)
                                  : std::string("*");
        if (!out.empty()) out += "|";
        out += f + "|" + pattern;
    }
    return out;
}

class Frame : public wxFrame {
  public:
    explicit Frame(const WindowOptions& o)
        : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(o.title), wxDefaultPosition,
                  wxSize(o.width, o.height)),
          options_(o) {
        // A valid test start path replaces o.page as the first page.
        std::string first = test_start_path();
        view_ = wxWebView::New(this, wxID_ANY,
                               wxString::FromUTF8(o.url + (first.empty() ? o.page : first)));
        // This handler name is what the script's channel() looks for, either as
        // window.skribonBridge or under webkit messageHandlers.
        view_->AddScriptMessageHandler("skribonBridge");
        view_->AddUserScript(BRIDGE_SCRIPT);
        view_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &Frame::on_message, this);
        view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &Frame::on_navigating, this);
        view_->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& e) {
            unsaved_ = false;  // a new page reports its own state
            e.Skip();
        });
        Bind(wxEVT_CLOSE_WINDOW, &Frame::on_close, this);
        // A test view size takes precedence over the maximized option.
        if (auto view = test_view()) {
            SetSize(view->width, view->height);
            view_->SetZoomFactor(view->zoom);
        } else if (o.maximized) {
            Maximize(true);
        }
    }

    // Clearing g_frame keeps a deferred present call from reaching a destroyed frame.
    ~Frame() override { g_frame = nullptr; }

    // A file opened by a second start: its page, unless the panel holds unsaved edits, which a
    // new page would drop; then the window only comes to the front.
    void show_page(const std::string& url) {
        if (IsIconized()) Iconize(false);
        Raise();
        RequestUserAttention();
        // The window is raised in every case; the page is loaded only when it is a local address
        // and nothing is unsaved.
        if (is_own_page(wxString::FromUTF8(url)) && !unsaved_)
            view_->LoadURL(wxString::FromUTF8(url));
    }

  private:
    bool is_own_page(const wxString& url) const {
        std::string u = url.utf8_string();
        const std::string& base = options_.url;
        return u.rfind(base, 0) == 0 &&
               (u.size() == base.size() || u[base.size()] == '/' || u[base.size()] == '?');
    }

    // The window and its bridge belong to the local pages only; other addresses are refused.
    void on_navigating(wxWebViewEvent& e) {
        if (!is_own_page(e.GetURL())) e.Veto();
    }

    // Closing with unsaved edits in the panel asks first: save (the window closes once the save
    // has succeeded, and stays open saying why when it was refused), discard, or go back.
    void on_close(wxCloseEvent& e) {
        // The close goes ahead when nothing is unsaved, when it cannot be vetoed (as with
        // Close(true)), or once discarding or a successful save has already decided it.
        if (!unsaved_ || !e.CanVeto() || closing_) {
            e.Skip();
            return;
        }
        // While a save is running, further close requests are refused without asking again.
        if (saving_) {
            e.Veto();
            return;
        }
        wxMessageDialog dlg(this,
                            wxString::FromUTF8("V rukopisu máte neuložené úpravy. Chcete je před "
                                               "zavřením okna uložit?"),
                            wxString::FromUTF8("Neuložené úpravy"),
                            wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_QUESTION);
        dlg.SetYesNoCancelLabels(wxString::FromUTF8("Uložit"), wxString::FromUTF8("Neukládat"),
                                 wxString::FromUTF8("Zpět"));
        // ask_close_ is set only by the test environment variable; otherwise the real dialog is
        // shown.
        int answer = ask_close_ ? ask_close_(dlg) : dlg.ShowModal();
        if (answer == wxID_NO) {
            closing_ = true;
            e.Skip();
            return;
        }
        // Both "save" and "back" keep the window open. For "save", only after_save may close it
        // later.
        e.Veto();
        if (answer != wxID_YES) return;
        saving_ = true;
        // A page without saveForClose reports failure through the same bridge, so after_save shows
        // the message and the window stays open.
        view_->RunScriptAsync(wxString::FromUTF8(
            "if (window.Manuscript && window.Manuscript.saveForClose) "
            "window.Manuscript.saveForClose();"
            " else window.skribonApi.close_after_save(false, 'Tuto stránku nelze uložit.');"));
    }

    // Reached through CallAfter from the close_after_save message. closing_ lets the forced Close
    // pass through on_close.
    void after_save(bool ok, const std::string& message) {
        saving_ = false;
        if (ok) {
            closing_ = true;
            Close(true);
            return;
        }
        wxMessageBox(
            wxString::FromUTF8("Úpravy se nepodařilo uložit, okno zůstává otevřené.\n\n" + message),
            wxString::FromUTF8("Neuloženo"), wxOK | wxICON_WARNING, this);
    }

    std::optional<std::vector<std::string>> ask_path(const export_bridge::SaveDialogRequest& r) {
        // For the window test on a virtual display, where no one answers the dialog:
        // SKRIBON_TEST_SAVE_ANSWER=cancel or an absolute path answers it.
        if (const char* answer = std::getenv("SKRIBON_TEST_SAVE_ANSWER"); answer && *answer) {
            // Any value not starting with "/", such as "cancel", answers as a cancelled dialog.
            if (answer[0] != '/') return std::nullopt;
            return std::vector<std::string>{answer};
        }
        wxString wildcard = r.filters.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                              : wxString::FromUTF8(wildcard_for(r.filters));
        wxFileDialog dlg(
            this, wxString::FromUTF8(r.title), wxString::FromUTF8(r.initial_dir.string()),
            wxString::FromUTF8(r.proposed_name), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        // A cancelled dialog gives nullopt; otherwise the result holds the single chosen path.
        if (dlg.ShowModal() != wxID_OK) return std::nullopt;
        return std::vector<std::string>{dlg.GetPath().utf8_string()};
    }

    // A path of our own server, fetched the way the browser would download it.
    export_bridge::Download fetch_local(const std::string& path) {
        std::string base = options_.url;  // "http://127.0.0.1:8767"
        auto scheme = base.find("://");
        std::string hostport = scheme == std::string::npos ? base : base.substr(scheme + 3);
        auto colon = hostport.rfind(':');
        std::string host = colon == std::string::npos ? hostport : hostport.substr(0, colon);
        int port = colon == std::string::npos ? 80 : std::atoi(hostport.c_str() + colon + 1);
        wxBusyCursor busy;
        httplib::Client client(host, port);
        client.set_read_timeout(300, 0);  // a summary of a long novel takes a while
        auto res = client.Get(path);
        // No response at all is reported as status 0 with an empty body.
        if (!res) return {0, {}};
        return {res->status, std::move(res->body)};
    }

    void on_message(wxWebViewEvent& e) {
        // Messages arriving while a foreign page is shown are dropped without an answer.
        if (!is_own_page(view_->GetCurrentURL())) return;
        auto msg = export_bridge::Json::parse(e.GetString().utf8_string(), nullptr, false);
        // Unparseable messages, non-objects and messages without an id are dropped, so their
        // promises are never resolved.
        if (msg.is_discarded() || !msg.is_object() || !msg.contains("id")) return;
        // A non-integer id becomes 0, which matches no pending entry on the page.
        long id = msg["id"].is_number_integer() ? msg["id"].get<long>() : 0;
        std::string method = msg.value("method", "");
        auto args = msg.value("args", export_bridge::Json::array());
        export_bridge::Json result = nullptr;
        if (method == "toggle_fullscreen") {
            ShowFullScreen(!IsFullScreen());
        } else if (method == "export_manuscript") {
            long manuscript_id = 0;
            std::string name;
            // The manuscript id may be an integer or a decimal string; strtol gives 0 for a string
            // that is not a number.
            if (!args.empty() && args[0].is_number_integer()) manuscript_id = args[0].get<long>();
            if (!args.empty() && args[0].is_string())
                manuscript_id = std::strtol(args[0].get<std::string>().c_str(), nullptr, 10);
            if (args.size() >= 2 && args[1].is_string()) name = args[1].get<std::string>();
            result = export_bridge::export_manuscript(
                manuscript_id, name, options_.lookup,
                [this](const export_bridge::SaveDialogRequest& r) { return ask_path(r); });
        } else if (method == "save_download") {
            std::string path =
                args.size() >= 1 && args[0].is_string() ? args[0].get<std::string>() : "";
            std::string name =
                args.size() >= 2 && args[1].is_string() ? args[1].get<std::string>() : "";
            result = export_bridge::save_download(
                path, name, [this](const std::string& p) { return fetch_local(p); },
                [this](const export_bridge::SaveDialogRequest& r) { return ask_path(r); });
        } else if (method == "set_unsaved") {
            // Anything but a literal true counts as no unsaved edits.
            unsaved_ = !args.empty() && args[0].is_boolean() && args[0].get<bool>();
            result = {{"ok", true}};
        } else if (method == "close_after_save") {
            bool ok = !args.empty() && args[0].is_boolean() && args[0].get<bool>();
            std::string message =
                args.size() >= 2 && args[1].is_string() ? args[1].get<std::string>() : "";
            // After the answer: closing destroys the view that would carry it.
            CallAfter([this, ok, message] { after_save(ok, message); });
            result = {{"ok", true}};
        } else {
            result = {{"ok", false}, {"error", "unknown_method"}};
        }
        // result.dump() produces JSON that is also a valid script literal. toggle_fullscreen
        // leaves result null, so its promise resolves to null.
        view_->RunScriptAsync(wxString::FromUTF8("window.__skribonResolve(" + std::to_string(id) +
                                                 ", " + result.dump() + ");"));
    }

    const WindowOptions& options_;
    wxWebView* view_ = nullptr;
    bool unsaved_ = false;  // as the page last reported
    bool saving_ = false;
    bool closing_ = false;
    // Empty unless SKRIBON_TEST_CLOSE_ANSWER is set.
    std::function<int(wxMessageDialog&)> ask_close_ = closing_answer_from_environment();

    // For the window test on a virtual display: the page the window opens on (a path of the local
    // server, nothing else).
    static std::string test_start_path() {
        const char* v = std::getenv("SKRIBON_TEST_START_PATH");
        // The value is appended to the base address, so requiring a leading "/" and no "//" keeps
        // it a path on the local server.
        if (!v || v[0] != '/' || std::string_view(v).find("//") != std::string_view::npos)
            return "";
        return v;
    }

    // For the window test on a virtual display: SKRIBON_TEST_VIEW=800x900 or 800x900@1.5 gives the
    // window that size (not maximized) and the page that zoom.
    struct TestView {
        int width, height;
        float zoom;
    };
    static std::optional<TestView> test_view() {
        const char* v = std::getenv("SKRIBON_TEST_VIEW");
        TestView t{0, 0, 1.0f};
        // Width and height are both required; without "@zoom" the zoom stays at 1.0. For example,
        // "800x900" gives 800, 900 and 1.0.
        if (!v || std::sscanf(v, "%dx%d@%f", &t.width, &t.height, &t.zoom) < 2) return std::nullopt;
        // Values outside these bounds discard the whole setting, and the window falls back to the
        // normal options.
        if (t.width < 200 || t.height < 200 || t.zoom < 0.5f || t.zoom > 4.0f) return std::nullopt;
        return t;
    }

    // For the window test on a virtual display, where no one answers the dialog:
    // SKRIBON_TEST_CLOSE_ANSWER=save|discard|back answers it.
    static std::function<int(wxMessageDialog&)> closing_answer_from_environment() {
        const char* v = std::getenv("SKRIBON_TEST_CLOSE_ANSWER");
        if (!v || !*v) return {};
        std::string a = v;
        // Any value other than "save" or "discard" answers like "back".
        int id = a == "save" ? wxID_YES : a == "discard" ? wxID_NO : wxID_CANCEL;
        return [id](wxMessageDialog&) { return id; };
    }
};

class App : public wxApp {
  public:
    bool OnInit() override {
        // Requires g_options, which run_window sets before wxEntry.
        auto* frame = new Frame(*g_options);
        g_frame = frame;
        frame->Show(true);
        return true;
    }
    int OnExit() override {
        // Runs the caller's callback after the event loop ends, when the window is gone.
        if (g_options && g_options->on_closed) g_options->on_closed();
        return wxApp::OnExit();
    }
};

}  // namespace

}  // namespace skribon::desktop

// The App is created by wxEntry in run_window and show_error, not by a main function of its own.
wxIMPLEMENT_APP_NO_MAIN(skribon::desktop::App);

namespace skribon::desktop {

// Outside Windows, a window is possible only when DISPLAY or WAYLAND_DISPLAY is set and non-empty.
bool display_available() {
#ifdef _WIN32
    return true;
#else
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
}

// Blocks until the toolkit's event loop ends and always returns 0; g_options is cleared
// afterwards.
int run_window(const WindowOptions& options) {
    g_options = &options;
    int argc = 1;
    char name[] = "skribon";
    char* argv[] = {name, nullptr};
    wxEntry(argc, argv);
    g_options = nullptr;
    return 0;
}

void present(const std::string& url) {
    if (!wxTheApp) return;
    // CallAfter moves the work to the toolkit's thread, where g_frame is read. The url is captured
    // by value, and nothing happens before the App exists.
    wxTheApp->CallAfter([url] {
        if (g_frame) g_frame->show_page(url);
    });
}

// Starts the toolkit only for this one message box and shuts it down afterwards; without a display
// the message is dropped.
void show_error(const std::string& title, const std::string& message) {
    if (!display_available()) return;
    int argc = 1;
    char name[] = "skribon";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) return;
    wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(title), wxOK | wxICON_ERROR);
    wxEntryCleanup();
}

}  // namespace skribon::desktop
