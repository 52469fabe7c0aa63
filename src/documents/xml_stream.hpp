#pragma once
// XML read as a stream of events while a part is unpacked, without a tree: a document part of
// a hundred megabytes costs the reader only the text it keeps.
#include <cstddef>
#include <string>
#include <string_view>

#include "documents/docx_package.hpp"

namespace skribon::docx {

class XmlReader {
  public:
    virtual ~XmlReader() = default;
    // `attributes` alternate names and values and end with a null pointer. Names are as the
    // document spells them, prefix included ("w:t").
    virtual void start(std::string_view name, const char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view utf8) = 0;

    // Ends the reading after the current event; the part's rest is neither unpacked nor parsed.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

  private:
    bool stopped_ = false;
};

// The value of attribute `name` among expat-style `attributes`, empty when absent.
std::string_view attribute(const char** attributes, std::string_view name);

// Feeds part `part` of `package` to `reader` as it is unpacked. Throws SkribonError naming
// `display_name` when the part is missing, damaged, over the limits, or not well-formed XML. A
// document type declaring entities is refused: no word processor writes one, and expanding them
// is how a small part is made to cost gigabytes.
void read_xml(const Package& package, const std::string& part, const std::string& display_name,
              XmlReader& reader);

}  // namespace skribon::docx
