/*
 * Converts a legacy word-processor file to a DOCX placed beside it, replacing its extension with
 * ".docx". On Windows, Word is driven through COM automation first; only when Word is missing does
 * headless LibreOffice run in a temporary folder, and its result is copied beside the source under
 * a temporary name and then renamed. Elsewhere, LibreOffice runs in a forked process group with a
 * private profile in a scratch directory beside the source, is polled against a time limit, and
 * its output is renamed into place. Running groups sit in fixed atomic slots so
 * end_all_conversions can kill them. Failures throw SkribonError with Czech messages, or
 * ConverterMissing when no converter exists.
 */
#include "documents/legacy_converter.hpp"

#include <string>
#include <system_error>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "documents/legacy_converter_detail.hpp"

#ifdef _WIN32
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cctype>
#include <vector>

#include "core/process.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>
#include <vector>
#endif

namespace skribon::legacy_converter {

namespace {

// Only the file name, in UTF-8, so messages never show the writer's folders.
std::string shown(const fs::path& p) { return platform::path_to_utf8(p.filename()); }

// A path as the file URL LibreOffice takes for its profile: "file:///home/..." or
// "file:///C:/Users/...", every byte outside the plain set escaped.
std::string file_url(const fs::path& p) {
    static const char* hex = "0123456789ABCDEF";
    std::string path = platform::path_to_utf8(p);
#ifdef _WIN32
    for (auto& c : path)
        if (c == '\\') c = '/';
    path.insert(0, "/");
    const std::string plain = "/-_.~:";
#else
    const std::string plain = "/-_.~";
#endif
    std::string url = "file://";
    for (unsigned char c : path) {
        // Taken as unsigned char, so UTF-8 bytes above 127 reach isalnum as non-negative values
        // and are escaped one byte at a time.
        if (std::isalnum(c) || plain.find(static_cast<char>(c)) != std::string::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace

// Same folder and stem, new extension: "kniha.doc" gives "kniha.docx".
fs::path detail::target_path(const fs::path& source) {
    fs::path target = source;
    target.replace_extension(".docx");
    return target;
}

#ifdef _WIN32

// No conversion is recorded on Windows, so there is nothing to end.
void end_all_conversions() {}

// Word's automation server, driven late-bound through IDispatch. Every acquired object is
// released in the nested order document -> application -> COM apartment, also on failure.
namespace {

// Names the IDispatch call that failed; the outer handler of convert_with_word turns it into a
// SkribonError and uses only `what` in the message.
struct ComFailure {
    std::string what;
    HRESULT hr;
};

[[noreturn]] void com_fail(const char* what, HRESULT hr) { throw ComFailure{what, hr}; }

// Calls `name` on `obj` with named arguments (the names are part of Word's object model).
VARIANT invoke(IDispatch* obj, WORD flags, const wchar_t* name,
               const std::vector<std::pair<const wchar_t*, VARIANT>>& named = {}) {
    // A property put takes its one value positionally; methods take their arguments by name.
    const bool put_property = (flags & DISPATCH_PROPERTYPUT) != 0;
    // The member name comes first and the argument names follow, so ids[0] is the member and ids[i
    // + 1] belongs to named[i].
    std::vector<LPOLESTR> names;
    names.push_back(const_cast<LPOLESTR>(name));
    if (!put_property)
        for (const auto& [n, v] : named) names.push_back(const_cast<LPOLESTR>(n));
    std::vector<DISPID> ids(names.size());
    HRESULT hr = obj->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                    LOCALE_USER_DEFAULT, ids.data());
    if (FAILED(hr)) com_fail("GetIDsOfNames", hr);

    // IDispatch takes arguments in reverse order.
    std::vector<VARIANT> args;
    std::vector<DISPID> arg_ids;
    // Counts down from the last argument: {FileName, ReadOnly} is passed as [ReadOnly, FileName],
    // with arg_ids reversed the same way so each value keeps its own DISPID.
    for (size_t i = named.size(); i-- > 0;) {
        args.push_back(named[i].second);
        if (!put_property) arg_ids.push_back(ids[i + 1]);
    }
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(args.size());
    params.rgvarg = args.empty() ? nullptr : args.data();
    // A property put passes its single value under DISPID_PROPERTYPUT; the argument names in
    // `named` are never looked up for it.
    DISPID put = DISPID_PROPERTYPUT;
    if (put_property) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &put;
    } else {
        params.cNamedArgs = static_cast<UINT>(arg_ids.size());
        params.rgdispidNamedArgs = arg_ids.empty() ? nullptr : arg_ids.data();
    }
    VARIANT result;
    VariantInit(&result);
    hr = obj->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, nullptr,
                     nullptr);
    // Cleared whether or not Invoke failed, which frees the strings made by bstr(); the caller's
    // vector shares those pointers and must not be cleared again.
    for (auto& a : args) VariantClear(&a);
    if (FAILED(hr)) com_fail("Invoke", hr);
    // The caller owns the result; an object returned here, such as Documents, must be released by
    // the caller.
    return result;
}

// A BSTR holding the path's wide form, freed when invoke clears its arguments.
VARIANT bstr(const fs::path& p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(p.wstring().c_str());
    return v;
}

VARIANT boolean(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT integer(long n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// Word is driven synchronously; it has no time limit of ours. Throws ConverterMissing when Word
// is not installed.
fs::path convert_with_word(const fs::path& source) {
    // Worked out before anything starts, so every failure handler below can remove a partly
    // written target.
    fs::path target = detail::target_path(source);

    // Each successful initialisation is matched by exactly one CoUninitialize on the three exit
    // paths at the end.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        throw SkribonError("Dokument „" + shown(source) +
                           "“ nelze převést: COM nelze inicializovat.");
    try {
        CLSID clsid;
        // An unregistered Word throws ConverterMissing; convert_doc_to_docx catches that and falls
        // back to LibreOffice.
        if (FAILED(CLSIDFromProgID(L"Word.Application", &clsid)))
            throw ConverterMissing("Dokument „" + shown(source) +
                                   "“ nelze převést: Microsoft Word není nainstalován.");
        IDispatch* word = nullptr;
        // Word runs as a separate local server process, not inside this one.
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&word));
        if (FAILED(hr))
            throw SkribonError("Dokument „" + shown(source) +
                               "“ nelze převést: Microsoft Word nelze spustit.");
        try {
            // Kept hidden so no window appears during the conversion.
            invoke(word, DISPATCH_PROPERTYPUT, L"Visible", {{L"Visible", boolean(false)}});
            VARIANT docs = invoke(word, DISPATCH_PROPERTYGET, L"Documents");
            IDispatch* documents = docs.pdispVal;
            IDispatch* doc = nullptr;
            // Opened read-only; if Open fails, the Documents collection is released before the
            // error leaves, and the outer handler quits Word.
            try {
                VARIANT opened =
                    invoke(documents, DISPATCH_METHOD, L"Open",
                           {{L"FileName", bstr(source)}, {L"ReadOnly", boolean(true)}});
                doc = opened.pdispVal;
            } catch (...) {
                documents->Release();
                throw;
            }
            documents->Release();
            try {
                invoke(doc, DISPATCH_METHOD, L"SaveAs2",
                       {{L"FileName", bstr(target)}, {L"FileFormat", integer(WD_FORMAT_DOCX)}});
            } catch (...) {
                // Closing without saving is still attempted after a failed save; its own error is
                // swallowed so the save error is the one reported.
                try {
                    invoke(doc, DISPATCH_METHOD, L"Close", {{L"SaveChanges", boolean(false)}});
                } catch (...) {
                }
                doc->Release();
                throw;
            }
            try {
                invoke(doc, DISPATCH_METHOD, L"Close", {{L"SaveChanges", boolean(false)}});
            } catch (...) {
                doc->Release();
                throw;
            }
            doc->Release();
        } catch (...) {
            try {
                invoke(word, DISPATCH_METHOD, L"Quit");
            } catch (...) {
            }
            word->Release();
            throw;
        }
        invoke(word, DISPATCH_METHOD, L"Quit");
        word->Release();
    } catch (const ComFailure& f) {
        CoUninitialize();
        files::remove_quietly(target);
        throw SkribonError("Dokument „" + shown(source) +
                           "“ se nepodařilo převést aplikací Microsoft Word (" + f.what + ").");
    } catch (...) {
        CoUninitialize();
        files::remove_quietly(target);
        throw;
    }
    CoUninitialize();
    return target;
}

}  // namespace

// LibreOffice where the installer puts it, or on the search path; empty when it is not there.
fs::path detail::find_soffice() {
    // Looks in the usual install folders under each program-files variable first, then in each
    // PATH entry.
    for (const char* root : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        std::string dir = platform::env_utf8(root);
        if (dir.empty()) continue;
        fs::path candidate =
            platform::path_from_utf8(dir) / "LibreOffice" / "program" / "soffice.exe";
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    std::string path = platform::env_utf8("PATH");
    size_t start = 0;
    // The loop runs while start <= size, so the last entry is checked too; empty entries are
    // skipped, so "C:\a;;C:\b" checks only C:\a and C:\b.
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            fs::path candidate =
                platform::path_from_utf8(path.substr(start, end - start)) / "soffice.exe";
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

namespace {

// LibreOffice headless, in a private folder that is removed afterwards; the result is moved
// beside the source only when whole.
fs::path convert_with_libreoffice(const fs::path& source, std::chrono::seconds time_limit) {
    std::string name = shown(source);
    fs::path soffice = detail::find_soffice();
    if (soffice.empty())
        throw ConverterMissing("Dokument „" + name +
                               "“ nelze převést: počítač nemá Microsoft Word ani LibreOffice. "
                               "Nainstalujte jeden z nich (LibreOffice je zdarma), nebo dokument "
                               "v textovém editoru uložte jako DOCX.");
    // Removed by Cleanup's destructor on every way out, including throws.
    fs::path work = platform::make_temp_dir("skribon-prevod-");
    if (work.empty()) throw SkribonError("Pro převod dokumentu nelze vytvořit pracovní složku.");
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{work};
    fs::path outdir = work / "vystup";
    std::error_code ec;
    fs::create_directories(outdir, ec);
    std::string error;
    platform::SpawnOptions options;
    options.discard_output = true;
    // A profile inside the work folder keeps this run apart from any LibreOffice the user has open
    // and from other conversions.
    auto child = platform::Process::spawn(
        {platform::path_to_utf8(soffice), "-env:UserInstallation=" + file_url(work / "profil"),
         "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
         "--convert-to", "docx:MS Word 2007 XML", "--outdir", platform::path_to_utf8(outdir),
         platform::path_to_utf8(source)},
        options, error);
    if (!child.started()) throw SkribonError("Převodník dokumentů nelze spustit: " + error);
    // The limit is given in milliseconds (60 s gives 60000); an empty result means time ran out.
    auto rc = child.wait(static_cast<int>(time_limit.count() * 1000));
    if (!rc) {
        child.kill();
        // The kill is followed by a bounded wait, so a child that will not die cannot hang the
        // caller.
        child.wait(10000);
        throw SkribonError("Převod dokumentu „" + name + "“ trval déle než " +
                           std::to_string(time_limit.count()) + " s a byl přerušen.");
    }
    fs::path produced;
    // LibreOffice names its output after the source's stem; any .docx in the output folder is
    // taken.
    for (const auto& entry : fs::directory_iterator(outdir, ec))
        if (entry.path().extension() == ".docx") produced = entry.path();
    // A nonzero exit, no output or an empty output all get the same "damaged or not a Word
    // document" message.
    if (*rc != 0 || produced.empty() || fs::file_size(produced, ec) == 0)
        throw SkribonError("Dokument „" + name +
                           "“ se nepodařilo převést z formátu DOC; soubor je možná poškozený nebo "
                           "nejde o dokument Word.");
    // Copied beside the source under a temporary name first, so the target is never half there.
    fs::path target = detail::target_path(source);
    fs::path part = target;
    part += ".skribon-part";
    // The copy lands in the target's folder under a temporary name, so the last step is just a
    // rename in that folder.
    files::copy_over(produced, part, ec);
    if (!ec) platform::rename_over(part, target, ec);
    if (ec) {
        files::remove_quietly(part);
        throw SkribonError("Převedený dokument nelze uložit jako „" + shown(target) +
                           "“: " + ec.message() + ".");
    }
    return target;
}

}  // namespace

// Word when it is installed (its own reading of its own format), else LibreOffice.
fs::path convert_doc_to_docx(const fs::path& source_path, std::chrono::seconds time_limit) {
    // Made absolute because Word and LibreOffice resolve relative paths against their own working
    // directories.
    fs::path source = fs::absolute(source_path);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw SkribonError("Dokument „" + shown(source) + "“ nelze převést: soubor neexistuje.");
    try {
        // Only ConverterMissing leads on to LibreOffice; any other Word failure reaches the
        // caller, and Word runs with no time limit.
        return convert_with_word(source);
    } catch (const ConverterMissing&) {
    }
    return convert_with_libreoffice(source, time_limit);
}

#else

fs::path detail::find_soffice() {
    // An unset PATH falls back to "/usr/bin:/bin"; each folder is tried for "soffice", then
    // "libreoffice", and a file counts only when it is executable.
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        fs::path dir = path.substr(start, end - start);
        if (!dir.empty()) {
            for (const char* name : {"soffice", "libreoffice"}) {
                fs::path candidate = dir / name;
                if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            }
        }
        start = end + 1;
    }
    fs::path fallback = "/usr/lib/libreoffice/program/soffice";
    if (::access(fallback.c_str(), X_OK) == 0) return fallback;
    return {};
}

// LibreOffice headless: one process per conversion with its own profile directory, so that
// conversions may overlap, killed with its children when it exceeds the time limit.
namespace {

// A directory removed with everything in it when the conversion ends.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const fs::path& parent) {
        // mkdtemp replaces the XXXXXX with a unique suffix; the hidden folder lives in `parent`,
        // which must be writable.
        std::string tmpl = (parent / ".skribon-prevod-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data()))
            throw SkribonError("Pro převod dokumentu nelze vytvořit pracovní adresář v „" +
                               platform::path_to_utf8(parent) + "“: " + std::strerror(errno) + ".");
        // Set only after mkdtemp succeeds; when the constructor throws, the destructor does not
        // run, so nothing is removed.
        path = buf.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The process groups of the conversions running now, in fixed slots so that a signal handler
// can read them.
std::atomic<pid_t> g_running[32];

// Claims the first free (zero) slot by compare-and-swap; when all 32 are taken, `slot` stays null
// and the conversion runs untracked, though it still has its time limit.
struct RunningConversion {
    std::atomic<pid_t>* slot = nullptr;
    explicit RunningConversion(pid_t pgid) {
        for (auto& s : g_running) {
            pid_t none = 0;
            if (s.compare_exchange_strong(none, pgid)) {
                slot = &s;
                break;
            }
        }
    }
    ~RunningConversion() {
        if (slot) slot->store(0);
    }
};

// Runs the argument vector (no shell), its output discarded. Returns the exit status, or -1 when
// the time limit ran out and the process group was killed.
int run_with_limit(const std::vector<std::string>& args, std::chrono::seconds limit) {
    // The pointers refer to the strings in `args`, which the forked child keeps as a copy of its
    // memory until exec.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Read before fork, because sysconf may not be called between fork and exec; the cap of 65536
    // keeps the child's close loop short.
    long max_fd = ::sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

    // Taken before fork: if the server dies before the child sets PR_SET_PDEATHSIG, getppid no
    // longer matches and the child exits with 127.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0)
        throw SkribonError(std::string("Převodník nelze spustit: ") + std::strerror(errno) + ".");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::setpgid(0, 0);
        // Killed with the server, even when the server is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // Standard input, output and error all point at /dev/null.
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // The office process must not hold on to the server's sockets or files.
        for (long fd = 3; fd < max_fd; ++fd) ::close(static_cast<int>(fd));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also from the parent, so the group exists before any kill
    // Recorded only once the group exists, so a kill from end_all_conversions always reaches a
    // real group.
    RunningConversion running(pid);

    // Polls every 50 ms without blocking, so the deadline is checked while the child runs; an
    // interrupted waitpid is retried, and any other error returns -2, which the caller treats as a
    // failed conversion.
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -2;
        // A negative pid kills the whole group, so helper processes started by LibreOffice die
        // too; the blocking wait that follows reaps the child.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Encoded like a shell: a normal exit gives its code, SIGKILL (9) gives 137, and an exec
    // failure in the child gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status)
                             : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

// Does nothing but atomic loads and kill, so it can run from a signal handler; empty slots hold
// zero and are skipped.
void end_all_conversions() {
    for (auto& s : g_running) {
        pid_t pgid = s.load();
        if (pgid > 0) ::kill(-pgid, SIGKILL);
    }
}

fs::path convert_doc_to_docx(const fs::path& source_path, std::chrono::seconds time_limit) {
    // Made absolute so the path handed to LibreOffice does not depend on its working directory.
    fs::path source = fs::absolute(source_path);
    fs::path target = detail::target_path(source);
    std::string name = shown(source);

    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw SkribonError("Dokument „" + name + "“ nelze převést: soubor neexistuje.");
    fs::path soffice = detail::find_soffice();
    if (soffice.empty())
        throw ConverterMissing(
            "Dokument „" + name +
            "“ nelze převést: převodník dokumentů DOC (LibreOffice) není nainstalován.");

    // Output goes to a private directory on the target's file system, then is renamed into
    // place, so the target never exists half-written.
    ScratchDir work(source.parent_path());
    // The scratch directory sits in the source's own folder, so renaming the result into place
    // stays on one file system.
    fs::path profile = work.path / "profil";
    fs::path outdir = work.path / "vystup";
    fs::create_directories(outdir, ec);
    if (ec)
        throw SkribonError("Pro převod dokumentu nelze vytvořit pracovní adresář: " + ec.message() +
                           ".");

    int rc = run_with_limit(
        {soffice.string(), "-env:UserInstallation=" + file_url(profile), "--headless",
         "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck", "--convert-to",
         "docx:MS Word 2007 XML", "--outdir", outdir.string(), source.string()},
        time_limit);
    // Only -1 means the limit ran out; every other nonzero value falls through to the "could not
    // be converted" message below.
    if (rc == -1)
        throw SkribonError("Převod dokumentu „" + name + "“ trval déle než " +
                           std::to_string(time_limit.count()) + " s a byl přerušen.");

    fs::path produced;
    for (const auto& entry : fs::directory_iterator(outdir, ec))
        if (entry.path().extension() == ".docx") produced = entry.path();
    if (rc != 0 || produced.empty() || fs::file_size(produced, ec) == 0)
        throw SkribonError("Dokument „" + name +
                           "“ se nepodařilo převést z formátu DOC; soubor je možná poškozený nebo "
                           "nejde o dokument Word.");

    // std::filesystem::rename replaces an existing target; on failure any target is removed before
    // the error is thrown.
    fs::rename(produced, target, ec);
    if (ec) {
        files::remove_quietly(target);
        throw SkribonError("Převedený dokument nelze uložit jako „" + shown(target) +
                           "“: " + ec.message() + ".");
    }
    return target;
}

#endif

}  // namespace skribon::legacy_converter
