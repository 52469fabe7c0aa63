#pragma once
// The names the program offers its downloads under, made from the manuscript's name.
#include <string>

namespace skribon::download_names {

// A name fit for a file on any system: characters Windows refuses become "_", leading and
// trailing dots and spaces go; "rukopis" when nothing is left.
std::string safe_filename(const std::string& name);
// What the PDF summary of a manuscript is offered as: "Kniha – shrnutí.pdf".
std::string summary_download_name(const std::string& manuscript_name);
// What an earlier saved state is offered as: "Kniha (stav 2024-03-05T14-07-09).docx".
std::string state_download_name(const std::string& manuscript_name, const std::string& created_at,
                                const std::string& file_type);

}  // namespace skribon::download_names
