/*
 * Tests the HTML tokenizer through a Recorder handler that turns each callback into one short
 * line: S for a start tag, C for a self-closing tag, E for an end tag and T for text, with
 * attributes appended as [name=value]. Table-driven cases compare the recorded lines with the
 * expected ones and print the failing input. A second table checks decode_references on named,
 * numeric and legacy references, and then attribute-value mode both directly and inside a
 * tokenized tag.
 */
#include <gtest/gtest.h>

#include "html/tokenizer.hpp"

using namespace skribon::html;

namespace {

// Records the token stream as one line per token; adjacent text pieces are merged.
class Recorder : public TokenHandler {
public:
    void start_tag(std::string_view name, const std::vector<Attribute>& attrs) override {
        out.push_back("S " + std::string(name) + attrs_text(attrs));
    }
    void self_closing_tag(std::string_view name, const std::vector<Attribute>& attrs) override {
        out.push_back("C " + std::string(name) + attrs_text(attrs));
    }
    void end_tag(std::string_view name) override { out.push_back("E " + std::string(name)); }
    // Text may arrive in several pieces, for example around a dropped comment; appending to a
    // preceding T line gives one line, so "a<!-- <p> -->b" records as "T ab". The rfind with
    // position 0 is a prefix test.
    void text(std::string_view t) override {
        if (!out.empty() && out.back().rfind("T ", 0) == 0)
            out.back() += t;
        else
            out.push_back("T " + std::string(t));
    }
    std::vector<std::string> out;

private:
    // An empty list gives an empty string, so a bare tag reads "S p"; an attribute without a value
    // shows as [hidden=].
    static std::string attrs_text(const std::vector<Attribute>& attrs) {
        std::string s;
        for (const auto& a : attrs) s += " [" + a.name + "=" + a.value + "]";
        return s;
    }
};

std::vector<std::string> tokens(std::string_view html) {
    Recorder r;
    tokenize(html, r);
    return r.out;
}

}  // namespace

TEST(HtmlTokenizer, TagsAndText) {
    struct Case {
        std::string html;
        std::vector<std::string> want;
    };
    // Tag and attribute names are lower-cased, values are kept as written. An unquoted value keeps
    // its slash, so "<a href=x/>" is a start tag. A lone "<" stays text, "</>" vanishes, and a tag
    // cut off at the end of input is dropped. Style content is raw, while textarea content has its
    // references decoded.
    for (const auto& c : std::vector<Case>{
             {"<P Class=\"a\">x</P>", {"S p [class=a]", "T x", "E p"}},
             {"<br/><br /><br>", {"C br", "C br", "S br"}},
             {"<p style='text-align: center;' data-x=1 hidden>",
              {"S p [style=text-align: center;] [data-x=1] [hidden=]"}},
             {"<a href=x/>", {"S a [href=x/]"}},
             {"a<!-- <p> -->b<!DOCTYPE html>c<?xml x?>d", {"T abcd"}},
             {"a<!-->b<!--->c", {"T abc"}},
             {"1 < 2 <> 3", {"T 1 < 2 <> 3"}},
             {"x</>y</ foo>z", {"T xyz"}},
             {"</P class=x>", {"E p"}},
             {"<p", {}},
             {"a<p title=\"open", {"T a"}},
             {"<!-- never closed", {}},
             {"<style>a<b>&amp;</style>c", {"S style", "T a<b>&amp;", "E style", "T c"}},
             {"<textarea>&lt;b&gt;</textarea>", {"S textarea", "T <b>", "E textarea"}},
             {"a\r\nb\rc", {"T a\nb\nc"}},
             {"", {}},
         }) {
        EXPECT_EQ(tokens(c.html), c.want) << c.html;
    }
}

TEST(HtmlTokenizer, CharacterReferences) {
    struct Case {
        std::string in;
        std::string want;
    };
    // Numbers above U+10FFFF, zero, surrogates and overflowing digits all become U+FFFD; unknown
    // names stay as written; some names expand to two code points.
    for (const auto& c : std::vector<Case>{
             {"&amp;&lt;b&gt;", "&<b>"},
             {"a&nbsp;b", "a\u00A0b"},
             {"&quot;&#x27;&#39;&apos;", "\"''\'"},
             {"&bdquo;&ldquo;&hellip;&ndash;", "„“…–"},
             {"&amp", "&"},                  // legacy form without ";"
             {"&notit;", "¬it;"},            // longest known prefix
             {"&notin;", "∉"},
             {"&nosuch; & &; &#; &#x;", "&nosuch; & &; &#; &#x;"},
             {"&#x10FFFF;&#1114112;&#0;&#xD800;", "\U0010FFFF\uFFFD\uFFFD\uFFFD"},
             {"&#128;&#x96;", "€–"},        // C1 numbers mean Windows-1252
             {"&#99999999999999999999;", "\uFFFD"},
             {"&NotNestedGreaterGreater;", "\u2AA2\u0338"},
         }) {
        EXPECT_EQ(decode_references(c.in), c.want) << c.in;
    }
    // In attribute values a legacy name followed by "=" or a letter stays as written.
    EXPECT_EQ(decode_references("?a=1&copy=2&ampx&amp;", true), "?a=1&copy=2&ampx&");
    // The text "&copy2" decodes because the legacy rule holds only in attribute values, and the
    // "&copy" closing the title value decodes because no "=" or letter follows it.
    EXPECT_EQ(tokens("<p title=\"&lt;&copy\">&copy2</p>"),
              (std::vector<std::string>{"S p [title=<©]", "T ©2", "E p"}));
}
