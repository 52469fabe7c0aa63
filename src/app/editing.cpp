#include "app/editing.hpp"

#include "documents/editor_service.hpp"

namespace skribon::editing {

bool is_editable(const manuscript_service::VersionRecord& version) {
    return editor_service::is_editable(version.file_type);
}

std::u32string save(const manuscript_service::VersionRecord& version, const std::string& html) {
    auto text = editor_service::save_edit(std::filesystem::u8path(version.stored_path),
                                          version.file_type, html);
    manuscript_service::update_version_content(version.id, text);
    return text;
}

}  // namespace skribon::editing
