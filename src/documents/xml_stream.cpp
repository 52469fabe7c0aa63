/*
 * Drives expat over one package part and forwards its events to an XmlReader. read_xml creates the
 * parser, registers handlers that reach a Session through expat's user data, and feeds the part's
 * chunks as they are unpacked. After each event a handler halts expat once the reader has asked to
 * stop. An entity declaration also halts it, and is raised as an error once feeding ends.
 */
#include "documents/xml_stream.hpp"

#include <expat.h>

#include <memory>

#include "core/error.hpp"

namespace skribon::docx {

// Scans the name-value pairs up to the null terminator. A null array gives an empty result, and a
// repeated name gives its first value.
std::string_view attribute(const char** attributes, std::string_view name) {
    for (const char** a = attributes; a && a[0]; a += 2)
        if (name == a[0]) return a[1];
    return {};
}

namespace {

struct Session {
    XML_Parser parser;
    XmlReader& reader;
    bool entities = false;
};

// A non-resumable stop makes the running XML_Parse call return an error status, which feed then
// disregards because the reader has stopped.
void halt_if_stopped(Session& s) {
    if (s.reader.stopped()) XML_StopParser(s.parser, XML_FALSE);
}

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<Session*>(data);
    s.reader.start(name, attributes);
    halt_if_stopped(s);
}

void on_end(void* data, const XML_Char* name) {
    auto& s = *static_cast<Session*>(data);
    s.reader.end(name);
    halt_if_stopped(s);
}

void on_text(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Session*>(data);
    s.reader.text(std::string_view(text, static_cast<std::size_t>(length)));
    halt_if_stopped(s);
}

// Any entity declaration, general or parameter, halts parsing at once.
void on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
               const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& s = *static_cast<Session*>(data);
    s.entities = true;
    XML_StopParser(s.parser, XML_FALSE);
}

}  // namespace

void read_xml(const Package& package, const std::string& part, const std::string& display_name,
              XmlReader& reader) {
    // XML_ParserFree releases the parser on every exit, including the throws below.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    Session session{parser.get(), reader};
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetEntityDeclHandler(parser.get(), on_entity);

    bool failed = false;
    auto feed = [&](std::string_view chunk, bool last) {
        if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()),
                      last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR &&
            !reader.stopped())
            failed = true;
        return !failed && !reader.stopped();
    };
    package.stream(part, [&](std::string_view chunk) { return feed(chunk, false); });
    // Only this final call, with isFinal set, lets expat report a part that ends with elements
    // still open.
    if (!failed && !reader.stopped()) feed({}, true);
    // This is checked before `failed`, because the stop in on_entity also makes XML_Parse fail and
    // sets it.
    if (session.entities)
        throw SkribonError("Soubor „" + display_name + "“ není platný dokument DOCX: část " + part +
                           " deklaruje vlastní entity, což textový editor nikdy nezapíše.");
    if (failed)
        throw SkribonError("Soubor „" + display_name + "“ není platný dokument DOCX: část " + part +
                           " je poškozená (chyba XML na pozici " +
                           std::to_string(XML_GetCurrentByteIndex(parser.get())) + ").");
}

}  // namespace skribon::docx
