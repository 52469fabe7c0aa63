// A finding written straight as text reads exactly as the JSON tree of it would.
#include "analysis/finding_json.hpp"

#include <gtest/gtest.h>

using namespace skribon;

TEST(FindingJson, WrittenTextEqualsTheTreeDumpedForEveryShape) {
    Finding located;
    located.category = "kliše";
    located.text = "Řekl \"ahoj\" \\ a\tpak\nšel\r\b\f\x01\x1f\x7f";
    located.start = 0;
    located.end = 12;
    located.para = 3;
    located.context = "…„Řekl“ – konec…";
    located.note = "Otřepané spojení.";

    Finding repetition = located;
    repetition.shape = Finding::Shape::kRepetition;
    repetition.prev_para = 2;
    repetition.prev_len = 5;  // prev_para_offset stays null
    repetition.key = "opakovani|3|None|slovo";

    Finding spelling;
    spelling.shape = Finding::Shape::kSpelling;
    spelling.category = "pravopis";
    spelling.text = "slovoo";
    spelling.para = 1;  // not a field of this shape: not written
    spelling.suggestion = "slovo";

    Finding empty;  // every value absent

    for (const Finding* f : {&located, &repetition, &spelling, &empty}) {
        std::string out = "[";
        append_json(*f, out);
        EXPECT_EQ(out, "[" + to_json(*f).dump()) << to_json(*f).dump();
    }
}
