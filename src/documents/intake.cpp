#include "documents/intake.hpp"

#include <chrono>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/limits.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
#include "documents/legacy_converter.hpp"

namespace skribon::intake {

namespace {

constexpr const char* WORK_DIR_PREFIX = "skribon-version-";
// Held locked while the directory is in use: a directory whose lock can be taken belongs to a
// process that has ended.
constexpr const char* LOCK_NAME = ".pouziva-se";

std::shared_ptr<const fs::path> make_work_dir() {
    fs::path dir = platform::make_temp_dir(WORK_DIR_PREFIX);
    if (dir.empty()) throw SkribonError("Nelze vytvořit dočasný adresář pro převod dokumentu.");
    auto lock =
        std::make_shared<platform::FileLock>(platform::FileLock::create_and_wait(dir / LOCK_NAME));
    return std::shared_ptr<const fs::path>(new fs::path(dir), [lock](const fs::path* p) {
        // Unlocked first: Windows keeps a folder with an open file in it.
        lock->release();
        std::error_code ec;
        fs::remove_all(*p, ec);
        delete p;
    });
}

[[noreturn]] void text_too_long(const fs::path& file) {
    throw TooLargeError("Text souboru „" + platform::path_to_utf8(file.filename()) +
                        "“ je delší než " + limits::grouped(limits::MAX_TEXT_CHARS) +
                        " znaků, což je víc, než program zpracuje (běžný román má kolem "
                        "500 000 znaků). Rozdělte jej prosím na menší části.");
}

// The text of `file` into `d`, refused when it is longer than a manuscript may be. The file is
// opened once: its bytes are checked against its type and read from memory. A DOCX is read only
// until its text passes the limit, so a part made of text costs no more than the limit allows.
void parse_within_limits(const fs::path& file, const std::string& type, Document& d) {
    if (type != "docx" && type != "txt") {
        d.plain_text = document_parser::parse(file, type);  // a PDF; another type is refused
    } else {
        // No encoding takes more than four bytes per character, so a larger file is refused
        // before it is read.
        std::error_code ec;
        auto size = fs::file_size(file, ec);
        if (!ec && type == "txt" && size / 4 > limits::MAX_TEXT_CHARS) text_too_long(file);
        const std::string name = platform::path_to_utf8(file.filename());
        std::string bytes = files::read_all(file);
        document_parser::check_signature(bytes, name, type);
        if (type == "docx") {
            auto package = std::make_shared<const docx::Package>(
                docx::Package::from_bytes(std::move(bytes), name));
            auto read = document_parser::read_docx(*package, name, limits::MAX_TEXT_CHARS);
            d.plain_text = std::move(read.text);
            d.has_revisions = read.has_revisions;
            d.package = std::move(package);
        } else {
            document_parser::check_text_bytes(bytes, name);
            d.plain_text = document_parser::decode_text(bytes);
        }
    }
    if (d.plain_text.size() > limits::MAX_TEXT_CHARS) text_too_long(file);
}

}  // namespace

void check_upload_size(std::uintmax_t bytes, const std::string& display_name) {
    if (bytes > limits::MAX_UPLOAD_BYTES)
        throw TooLargeError("Soubor „" + display_name + "“ je větší než " +
                            limits::megabytes(limits::MAX_UPLOAD_BYTES) +
                            " a nelze jej nahrát. Tak velký rukopis nebývá; obsahuje-li mnoho "
                            "obrázků, uložte jej prosím bez nich.");
}

Document read_document(const fs::path& file, const std::string& type) {
    Document d;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (!ec) check_upload_size(size, platform::path_to_utf8(file.filename()));
    try {
        if (type != "doc" && type != "odt") {
            d.file = file;
            d.file_type = type;
            parse_within_limits(file, type, d);
        } else {
            document_parser::check_signature(file, type);
            // The converter writes beside its source: a copy keeps the writer's folder untouched.
            d.work_dir = make_work_dir();
            fs::path copy = *d.work_dir / file.filename();
            fs::copy_file(file, copy);
            d.file = legacy_converter::convert_doc_to_docx(copy);
            d.file_type = "docx";
            parse_within_limits(d.file, d.file_type, d);
        }
    } catch (const UnreadableFileError&) {
        throw;
    } catch (const TooLargeError&) {
        // Too much text is not damage: the writer is told to split it.
        throw;
    } catch (const legacy_converter::ConverterMissing&) {
        // The machine lacks a converter; the file may be sound.
        throw;
    } catch (const SkribonError& e) {
        // The readers' messages name the damage.
        throw UnreadableFileError(e.what());
    }
    return d;
}

int remove_stale_work_dirs() {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        std::string name = platform::path_to_utf8(entry.path().filename());
        if (name.rfind(WORK_DIR_PREFIX, 0) != 0 || !entry.is_directory(ec)) continue;
        auto probe = platform::FileLock::probe(entry.path() / LOCK_NAME);
        bool stale;
        if (probe != platform::FileLock::Probe::kCannotOpen) {
            stale = probe == platform::FileLock::Probe::kFree;
        } else {
            // Killed between creating the directory and locking it: old enough is stale.
            auto age = fs::file_time_type::clock::now() - fs::last_write_time(entry.path(), ec);
            stale = !ec && age > std::chrono::minutes(5);
        }
        if (stale && fs::remove_all(entry.path(), ec) > 0) ++removed;
    }
    return removed;
}

Document read_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw SkribonError("Soubor „" + platform::path_to_utf8(file) +
                           "“ neexistuje nebo to není soubor.");
    auto type = document_parser::detect_file_type(platform::path_to_utf8(file));
    if (!type)
        throw SkribonError("Nepodporovaný formát souboru: „" + platform::path_to_utf8(file) +
                           "“ (podporované jsou docx, txt, doc a odt).");
    return read_document(file, *type);
}

}  // namespace skribon::intake
