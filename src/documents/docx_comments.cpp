/*
 * Writes reviewer comments into a copy of a DOCX package and lists the comments already in one.
 * write_with_comments parses the main part and finds its related parts through the relationships.
 * It first removes the same author's earlier comments, their anchors and their entries in the
 * extension parts, and takes the highest id still in use. It then maps each comment's plain-text
 * range onto a paragraph, counting characters exactly as document_parser's DOCX rules do, with
 * "\n\n" between paragraphs. anchor_in_paragraph splits runs at every border and inserts the range
 * markers and reference runs. Last, it creates and registers a comments part if none exists,
 * writes the changed parts and saves to the target.
 */
#include "documents/docx_comments.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"

namespace skribon::docx_comments {

namespace {

// parse_declaration and parse_doctype keep those nodes, so serialise writes them back.
// parse_ws_pcdata keeps whitespace-only text, so a w:t holding a single space survives a round
// trip.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;
// format_raw adds no indentation that could become text. format_no_declaration stops pugixml
// adding a declaration of its own, so only a parsed or built declaration node is written.
constexpr unsigned SAVE_OPTIONS = pugi::format_raw | pugi::format_no_declaration;

constexpr std::string_view REL_BASE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* COMMENTS_CONTENT_TYPE =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
constexpr const char* WORD_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Also checks the node type, so pcdata and other non-element nodes never match.
bool is(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

std::string serialise(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", SAVE_OPTIONS, pugi::encoding_utf8);
    return out.str();
}

// Any parse failure becomes a SkribonError naming `file`.
void parse(pugi::xml_document& doc, const std::string& xml, const std::string& file) {
    if (!doc.load_buffer(xml.data(), xml.size(), PARSE_OPTIONS, pugi::encoding_utf8))
        throw SkribonError("Soubor „" + file +
                           "“ není platný dokument DOCX: jeho části nelze přečíst.");
}

// "word/document.xml" gives "word/"; a name without "/" gives "".
std::string directory_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// "word/document.xml" gives "word/_rels/document.xml.rels", and "x.xml" gives "_rels/x.xml.rels".
std::string rels_of(const std::string& part) {
    auto slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + name + ".rels";
}

// A relationship's target as a part name: relative to the part's folder unless it starts at
// the root; "../" steps up.
std::string resolve(const std::string& part, std::string target) {
    // Examples with part "word/document.xml": target "../media/a.xml" drops the slash from
    // "word/", directory_of("word") is "", and the result is "media/a.xml". Target "/word/x.xml"
    // gives "word/x.xml", and "comments.xml" gives "word/comments.xml".
    if (!target.empty() && target.front() == '/') return target.substr(1);
    std::string dir = directory_of(part);
    while (target.compare(0, 3, "../") == 0) {
        target.erase(0, 3);
        if (!dir.empty()) dir.pop_back();
        dir = directory_of(dir);
    }
    return dir + target;
}

// The parts the main document relates to by type ("comments", "commentsExtended", ...).
std::map<std::string, std::string> related_parts(const docx::Package& pkg,
                                                 const std::string& main) {
    // The keys are the part of each type after REL_BASE. Types with any other prefix are skipped,
    // and emplace keeps the first target when a type repeats. A missing or unparseable rels part
    // gives an empty map, not an error.
    std::map<std::string, std::string> out;
    auto rels = pkg.try_read(rels_of(main));
    if (!rels) return out;
    pugi::xml_document doc;
    if (!doc.load_buffer(rels->data(), rels->size())) return out;
    for (auto rel : doc.document_element().children("Relationship")) {
        std::string_view type = rel.attribute("Type").value();
        if (type.substr(0, REL_BASE.size()) != REL_BASE) continue;
        out.emplace(std::string(type.substr(REL_BASE.size())),
                    resolve(main, rel.attribute("Target").value()));
    }
    return out;
}

// XML 1.0 holds no control characters but tab and line ends.
std::string xml_safe(const std::string& s) {
    // Bytes from 0x80 upward pass, so multibyte UTF-8 characters survive. CR is dropped, so
    // "a\r\nb" becomes "a\nb" and later splits into two comment paragraphs.
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    return out;
}

// UTC time in ISO 8601 form ending in "Z". Twenty characters plus the NUL fit in the 32-byte
// buffer.
std::string now_utc() {
    std::time_t t = std::time(nullptr);
    std::tm tm = platform::utc_time(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Replaces all children with one pcdata node and forces xml:space="preserve", so spaces at either
// end of a split piece are kept.
void set_text(pugi::xml_node t, const std::string& text) {
    while (t.first_child()) t.remove_child(t.first_child());
    t.append_child(pugi::node_pcdata).set_value(text.c_str());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
    else
        t.attribute("xml:space") = "preserve";
}

// The element's text as UTF-8, as stored.
std::string utf8_text_of(pugi::xml_node t) {
    std::string s;
    for (auto c : t.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

// Code points of UTF-8 text, counted without decoding: every byte but a continuation byte
// starts one.
size_t code_points(const char* s) {
    size_t n = 0;
    for (; *s; ++s)
        if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
    return n;
}

// Length of a run element's share of the paragraph text.
size_t length_of(pugi::xml_node child) {
    if (is(child, "w:t")) {
        size_t n = 0;
        for (auto c : child.children())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                n += code_points(c.value());
        return n;
    }
    return document_parser::detail::_run_element_char(child) ? 1 : 0;
}

size_t run_length(pugi::xml_node run) {
    size_t n = 0;
    for (auto c : run.children()) n += length_of(c);
    return n;
}

// Splits a run at the given points (ascending, each strictly inside it, in characters from its
// start): the run keeps what comes before the first point, and a new run with the same
// properties follows for each point. One pass over the run, so a long run cut many times costs
// its length once. What has no length (a field mark, say) stays before a point it stands at.
void split_run_at(pugi::xml_node run, const std::vector<size_t>& cuts) {
    // Example: a run with w:rPr and a w:t "abcdef", cut at {2,4}, becomes three runs "ab", "cd"
    // and "ef". Each new run carries the same attributes and a copy of w:rPr.
    if (cuts.empty()) return;
    const pugi::xml_node props = run.child("w:rPr");
    // pieces[0] is the original run. pieces[k] is the new run for the k-th cut, each inserted
    // after the one before it.
    std::vector<pugi::xml_node> pieces{run};
    for (size_t k = 0; k < cuts.size(); ++k) {
        pugi::xml_node piece = run.parent().insert_child_after("w:r", pieces.back());
        for (auto a : run.attributes()) piece.append_attribute(a.name()) = a.value();
        if (props) piece.append_copy(props);
        pieces.push_back(piece);
    }
    // The children are copied into a vector first, because append_move detaches them from the run
    // being iterated.
    std::vector<pugi::xml_node> children(run.children().begin(), run.children().end());
    size_t pos = 0, piece = 0;
    for (pugi::xml_node c : children) {
        if (c == props) continue;
        const size_t len = length_of(c);
        while (len > 0 && piece < cuts.size() && pos >= cuts[piece]) ++piece;
        // The child moves to its piece before it is split, so the split parts follow it in later
        // pieces.
        if (piece > 0) pieces[piece].append_move(c);
        // The child ends at or before the next cut, so it needs no splitting.
        if (len == 0 || piece == cuts.size() || pos + len <= cuts[piece]) {
            pos += len;
            continue;
        }
        // Text crossing one or more points: cut it by code points in one pass.
        const std::string text = utf8_text_of(c);
        std::vector<size_t> bounds{0};
        size_t byte = 0, cp = 0;
        const size_t first = piece;
        // For each cut inside this child, cp steps forward to the cut's offset. Each step moves
        // byte past one lead byte and its continuation bytes, so bounds hold byte offsets that lie
        // on code-point boundaries: {0,2,4,6} in the example above.
        for (; piece < cuts.size() && cuts[piece] < pos + len; ++piece) {
            for (const size_t target = cuts[piece] - pos; cp < target; ++cp) {
                ++byte;
                while (byte < text.size() &&
                       (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80)
                    ++byte;
            }
            bounds.push_back(byte);
        }
        bounds.push_back(text.size());
        // The original element keeps the first part. Each later part gets a new element with the
        // same name and attributes in the matching piece.
        set_text(c, text.substr(0, bounds[1]));
        for (size_t part = 1; part + 1 < bounds.size(); ++part) {
            pugi::xml_node t = pieces[first + part].append_child(c.name());
            for (auto a : c.attributes()) t.append_attribute(a.name()) = a.value();
            set_text(t, text.substr(bounds[part], bounds[part + 1] - bounds[part]));
        }
        pos += len;
    }
}

// A run with its half-open [start, end) range in the paragraph's text.
struct RunSpan {
    pugi::xml_node run;
    size_t start;
    size_t end;
};

// Offsets add up in _paragraph_runs order, so they match the reader's paragraph text.
std::vector<RunSpan> run_spans(pugi::xml_node paragraph) {
    std::vector<RunSpan> out;
    size_t pos = 0;
    for (auto r : document_parser::detail::_paragraph_runs(paragraph)) {
        size_t len = run_length(r);
        out.push_back({r, pos, pos + len});
        pos += len;
    }
    return out;
}

// A comment's half-open range in paragraph characters, with its id.
struct Placed {
    size_t start;  // within the paragraph
    size_t end;
    long id;
};

void anchor_in_paragraph(pugi::xml_node paragraph, std::vector<Placed> placed) {
    // Every border of a comment becomes a border between runs.
    std::set<size_t> cuts;
    // The set removes duplicates and keeps the borders sorted for upper_bound.
    for (const auto& c : placed) cuts.insert(c.start), cuts.insert(c.end);
    auto spans = run_spans(paragraph);
    for (const auto& s : spans) {
        std::vector<size_t> inside;
        // upper_bound skips a cut equal to the run's start, and the loop stops before its end, so
        // only cuts strictly inside a run split it.
        for (auto it = cuts.upper_bound(s.start); it != cuts.end() && *it < s.end; ++it)
            inside.push_back(*it - s.start);
        split_run_at(s.run, inside);
    }
    // The spans are recomputed because the splits added runs; every border now falls between runs.
    spans = run_spans(paragraph);
    for (const auto& c : placed) {
        std::string id = std::to_string(c.id);
        // The range opens before the first run with text from its start, and closes after the
        // last run with text up to its end; a point (or a paragraph without text) at its place.
        const RunSpan* first = nullptr;
        const RunSpan* last = nullptr;
        for (const auto& s : spans) {
            if (s.end == s.start) continue;
            // Example with runs "Hello " [0,6) and "world" [6,11) and a range [6,11): first and
            // last are both "world". The markers go around that run and the reference run after
            // the end marker.
            if (!first && s.start >= c.start && s.start < std::max(c.end, c.start + 1)) first = &s;
            if (s.end <= c.end && s.end > c.start) last = &s;
        }
        auto make_start = [&](pugi::xml_node where, bool before) {
            auto n = before ? where.parent().insert_child_before("w:commentRangeStart", where)
                            : where.parent().insert_child_after("w:commentRangeStart", where);
            n.append_attribute("w:id") = id.c_str();
            return n;
        };
        pugi::xml_node start_marker, end_marker;
        if (first && last) {
            start_marker = make_start(first->run, true);
            end_marker = last->run.parent().insert_child_after("w:commentRangeEnd", last->run);
        } else {
            // A point: after the run that ends there, else before the first, else at the end.
            const RunSpan* before = nullptr;
            for (const auto& s : spans)
                if (s.end == c.start && s.end > s.start) before = &s;
            if (before) {
                start_marker = make_start(before->run, false);
            } else if (!spans.empty()) {
                start_marker = make_start(spans.front().run, true);
            } else {
                start_marker = paragraph.append_child("w:commentRangeStart");
                start_marker.append_attribute("w:id") = id.c_str();
            }
            end_marker =
                start_marker.parent().insert_child_after("w:commentRangeEnd", start_marker);
        }
        end_marker.append_attribute("w:id") = id.c_str();
        // The reference run follows the end marker, in the same parent.
        auto run = end_marker.parent().insert_child_after("w:r", end_marker);
        run.append_child("w:commentReference").append_attribute("w:id") = id.c_str();
    }
}

// Takes out the comments of `author` and everything that refers to them; returns the highest id
// left in use.
long remove_authors_comments(docx::Package& pkg, pugi::xml_document& document,
                             pugi::xml_document& comments, const std::string& author,
                             const std::map<std::string, std::string>& related) {
    std::set<std::string> ids, para_ids;
    // Stays -1 when no ids remain, so the first new comment gets id 0.
    long max_id = -1;
    auto root = comments.document_element();
    std::vector<pugi::xml_node> drop;
    for (auto c : root.children("w:comment")) {
        // An exact string match on w:author. Comments by others stay, and their ids raise max_id.
        if (author == c.attribute("w:author").value()) {
            ids.insert(c.attribute("w:id").value());
            // The paraIds of the removed comments' paragraphs identify their entries in the
            // extension parts.
            for (auto p : c.select_nodes(".//w:p"))
                if (auto a = p.node().attribute("w14:paraId")) para_ids.insert(a.value());
            drop.push_back(c);
        } else {
            max_id = std::max(max_id, static_cast<long>(c.attribute("w:id").as_llong(0)));
        }
    }
    for (auto d : drop) root.remove_child(d);

    // Anchors and references in the text.
    std::vector<pugi::xml_node> markers;
    // The markers are collected first and removed afterwards, so the tree does not change during
    // the walk.
    struct Walker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node>* out;
        bool for_each(pugi::xml_node& n) override {
            if (is(n, "w:commentRangeStart") || is(n, "w:commentRangeEnd") ||
                is(n, "w:commentReference"))
                out->push_back(n);
            return true;
        }
    } walker;
    walker.out = &markers;
    document.traverse(walker);
    for (auto m : markers) {
        std::string id = m.attribute("w:id").value();
        // Markers of comments that stay also raise max_id, so a new id cannot reuse one still
        // anchored in the text.
        if (!ids.count(id)) {
            max_id = std::max(max_id, static_cast<long>(m.attribute("w:id").as_llong(0)));
            continue;
        }
        auto parent = m.parent();
        parent.remove_child(m);
        // A reference's run holds nothing else of ours; an emptied run goes with it.
        if (is(parent, "w:r")) {
            bool empty = true;
            for (auto c : parent.children())
                if (!is(c, "w:rPr")) empty = false;
            if (empty) parent.parent().remove_child(parent);
        }
    }

    // Newer word processors keep more about each comment in parts of their own.
    std::set<std::string> durable_ids;
    // Skips when the type is not related, the part is missing, there is nothing to match or the
    // part fails to parse. It rewrites the part only when something was removed.
    auto prune = [&](const char* type, const char* element, const char* key,
                     const std::set<std::string>& keys, const char* collect = nullptr) {
        auto it = related.find(type);
        if (it == related.end() || !pkg.has(it->second) || keys.empty()) return;
        pugi::xml_document doc;
        const std::string& xml = pkg.read(it->second);
        if (!doc.load_buffer(xml.data(), xml.size(), PARSE_OPTIONS, pugi::encoding_utf8)) return;
        std::vector<pugi::xml_node> gone;
        for (auto n : doc.document_element().children(element))
            if (keys.count(n.attribute(key).value())) {
                if (collect) durable_ids.insert(n.attribute(collect).value());
                gone.push_back(n);
            }
        if (gone.empty()) return;
        for (auto g : gone) doc.document_element().remove_child(g);
        pkg.write(it->second, serialise(doc));
    };
    prune("commentsExtended", "w15:commentEx", "w15:paraId", para_ids);
    // This call fills durable_ids, which the commentsExtensible prune matches on, so the two calls
    // must stay in this order.
    prune("commentsIds", "w16cid:commentId", "w16cid:paraId", para_ids, "w16cid:durableId");
    prune("commentsExtensible", "w16cex:commentExtensible", "w16cex:durableId", durable_ids);
    return max_id;
}

// Registers a new comments part with the main document and the package's content types.
std::string add_comments_part(docx::Package& pkg, const std::string& main) {
    // Tries "word/comments.xml", then "word/comments2.xml" and so on, and takes the first name not
    // yet in the package.
    std::string part = directory_of(main) + "comments.xml";
    for (int n = 2; pkg.has(part); ++n)
        part = directory_of(main) + "comments" + std::to_string(n) + ".xml";

    std::string rels_name = rels_of(main);
    pugi::xml_document rels;
    // A malformed rels part throws through parse; an absent one is built fresh below.
    if (auto xml = pkg.try_read(rels_name)) parse(rels, *xml, rels_name);
    if (!rels.document_element()) {
        auto decl = rels.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        rels.append_child("Relationships").append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    std::set<std::string> used;
    for (auto r : rels.document_element().children("Relationship"))
        used.insert(r.attribute("Id").value());
    std::string id = "rIdSkribonComments";
    // Adds a numeric suffix until the Id differs from every existing one.
    for (int n = 2; used.count(id); ++n) id = "rIdSkribonComments" + std::to_string(n);
    auto rel = rels.document_element().append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = (std::string(REL_BASE) + "comments").c_str();
    // The target is relative to the main part's folder, for example "comments.xml".
    std::string target = part.substr(directory_of(main).size());
    rel.append_attribute("Target") = target.c_str();
    pkg.write(rels_name, serialise(rels));

    pugi::xml_document types;
    parse(types, pkg.read("[Content_Types].xml"), "[Content_Types].xml");
    auto over = types.document_element().append_child("Override");
    // Part names in the content types start with "/".
    over.append_attribute("PartName") = ("/" + part).c_str();
    over.append_attribute("ContentType") = COMMENTS_CONTENT_TYPE;
    pkg.write("[Content_Types].xml", serialise(types));
    return part;
}

std::string display_name(const fs::path& p) {
    auto u = p.filename().u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace

void write_with_comments(const fs::path& source, const std::vector<Comment>& comments,
                         const std::string& author, const fs::path& target) {
    const std::string name = display_name(source);
    auto pkg = docx::Package::open(source);
    const std::string main = docx::main_document_part(pkg);
    pugi::xml_document document;
    if (!pkg.has(main))
        throw SkribonError("Soubor „" + name +
                           "“ není platný dokument DOCX: chybí v něm text dokumentu.");
    parse(document, pkg.read(main), name);
    // A main part without a w:document root is refused before any change is made.
    if (!document.child("w:document"))
        throw SkribonError("Soubor „" + name +
                           "“ není platný dokument DOCX: chybí v něm tělo dokumentu.");

    auto related = related_parts(pkg, main);
    std::string comments_part;
    if (auto it = related.find("comments"); it != related.end() && pkg.has(it->second))
        comments_part = it->second;
    pugi::xml_document sheet;
    if (!comments_part.empty()) parse(sheet, pkg.read(comments_part), name);
    // An existing comments part that parses to no root element is cleared by reset and replaced
    // with an empty w:comments sheet.
    if (!sheet.document_element()) {
        sheet.reset();
        auto decl = sheet.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        sheet.append_child("w:comments").append_attribute("xmlns:w") = WORD_NS;
    }
    // Removal comes before placement, so running again for the same author replaces that author's
    // comments instead of doubling them.
    long next_id = remove_authors_comments(pkg, document, sheet, author, related) + 1;

    // Paragraph starts in the plain text, as the reader joins the paragraphs.
    auto paragraphs = document_parser::detail::_body_paragraphs(document);
    std::vector<size_t> starts, lengths;
    size_t pos = 0;
    for (auto p : paragraphs) {
        size_t len = 0;
        for (auto r : document_parser::detail::_paragraph_runs(p)) len += run_length(r);
        starts.push_back(pos);
        lengths.push_back(len);
        // Adding 2 matches the "\n\n" between paragraphs. Example: paragraph lengths 5 and 3 give
        // starts {0,7}.
        pos += len + 2;
    }

    std::map<size_t, std::vector<Placed>> by_paragraph;
    const std::string date = now_utc();
    for (const auto& c : comments) {
        // With no paragraphs, no comment is placed or written.
        if (paragraphs.empty()) break;
        // i becomes the last paragraph starting at or before c.start. Example with starts {0,7}:
        // start 8 and end 10 give i 1, s 1 and e 3. A start of 6, inside the separator, gives i 0
        // and s clamped to 5.
        size_t i = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), c.start) -
                                       starts.begin());
        i = i == 0 ? 0 : i - 1;
        size_t s = std::min(c.start - std::min(c.start, starts[i]), lengths[i]);
        // The end is clamped between s and the paragraph's length, so e ≥ s. A range that runs
        // into later paragraphs is cut at the end of its first paragraph.
        size_t e = std::clamp(c.end >= starts[i] ? c.end - starts[i] : 0, s, lengths[i]);
        // New ids are consecutive from next_id.
        long id = next_id++;
        by_paragraph[i].push_back({s, e, id});

        auto comment = sheet.document_element().append_child("w:comment");
        comment.append_attribute("w:id") = std::to_string(id).c_str();
        comment.append_attribute("w:author") = author.c_str();
        comment.append_attribute("w:date") = date.c_str();
        comment.append_attribute("w:initials") = "BS";
        // Each line becomes its own comment paragraph; "a\n\nb" gives three, the middle one empty.
        std::string text = xml_safe(c.text);
        size_t from = 0;
        while (true) {
            size_t nl = text.find('\n', from);
            auto line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            auto t = comment.append_child("w:p").append_child("w:r").append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.text().set(line.c_str());
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    }
    // Each paragraph is anchored once with all of its comments, so every border is known before
    // any run is split.
    for (auto& [i, placed] : by_paragraph) anchor_in_paragraph(paragraphs[i], std::move(placed));

    // The comments part is registered only when it is new. Every part is written into the package
    // before save.
    if (comments_part.empty()) comments_part = add_comments_part(pkg, main);
    pkg.write(comments_part, serialise(sheet));
    pkg.write(main, serialise(document));
    pkg.save(target);
}

// Returns author and text pairs, with each comment's paragraphs joined by "\n" and every w:t
// beneath them read in order. A package with no comments part gives an empty list.
std::vector<std::pair<std::string, std::string>> read_comments(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> out;
    auto pkg = docx::Package::open(path);
    auto related = related_parts(pkg, docx::main_document_part(pkg));
    auto it = related.find("comments");
    if (it == related.end() || !pkg.has(it->second)) return out;
    pugi::xml_document doc;
    parse(doc, pkg.read(it->second), display_name(path));
    for (auto c : doc.document_element().children("w:comment")) {
        std::string text;
        for (auto p : c.children("w:p")) {
            if (!text.empty()) text += "\n";
            for (auto t : p.select_nodes(".//w:t")) text += t.node().text().get();
        }
        out.emplace_back(c.attribute("w:author").value(), text);
    }
    return out;
}

}  // namespace skribon::docx_comments
