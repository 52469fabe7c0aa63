#pragma once
// Which paragraphs of a DOCX file are headings: those with an outline level of their own or
// from their paragraph style, or whose style (or a style it is based on) is a "heading N" style.
// The headings are given as ranges of the file's plain text (document_parser::parse_docx).
#include <filesystem>
#include <vector>

#include "analysis/chapters.hpp"
#include "documents/docx_package.hpp"

namespace skribon::docx_outline {

std::vector<chapters::Heading> read_headings(const docx::Package& package,
                                             const std::string& display_name);
// Throws SkribonError (Czech, naming the file) when it is not a readable DOCX package.
std::vector<chapters::Heading> read_headings(const std::filesystem::path& path);

}  // namespace skribon::docx_outline
