#pragma once
// A DOCX file as a ZIP package held in memory: read parts, replace parts, save. Entries keep
// their order, so a saved copy differs from the original only in the parts that were replaced.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skribon::docx {

class Package {
public:
    // Throws SkribonError (Czech message naming the file) when the file is not a ZIP package.
    static Package open(const std::filesystem::path& path);
    static Package from_bytes(std::string bytes, const std::string& display_name);
    // Reads only the parts whose names `wanted` accepts (for readers that need a few XML parts
    // and not the pictures). Such a package is for reading; saving it would drop the rest.
    static Package from_bytes(std::string bytes, const std::string& display_name,
                              const std::function<bool(const std::string&)>& wanted);

    bool has(const std::string& name) const;
    // Throws SkribonError when the part is missing.
    const std::string& read(const std::string& name) const;
    std::optional<std::string> try_read(const std::string& name) const;
    void write(const std::string& name, std::string data);
    std::vector<std::string> names() const;

    // Writes the package to `path` (replacing it).
    void save(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string name;
        std::string data;
    };
    std::vector<Entry> entries_;
    std::string display_name_;
};

// The main document part, where the package's relationships point ("word/document.xml" when
// they name none that exists).
std::string main_document_part(const Package& package);

}  // namespace skribon::docx
