#pragma once
// What the agreement of a plural subject with its past-tense verb needs to know about words:
// which gender a plural noun in the nominative agrees in, and whether a word is a past-tense
// form ("přišli", "byly"). Irregular and frequent plurals come from a table written here; the
// rest from the Czech dictionary's affix flags that stand for one gender, read at build time.
#include <optional>
#include <string_view>

namespace skribon::noun_gender {

// The ending of the past-tense verb that agrees with a plural nominative.
enum class Agreement : unsigned char {
    li,  // masculine animate: "psi štěkali"
    ly,  // feminine and masculine inanimate: "ženy přišly", "stromy rostly"
    la,  // neuter: "města byla"
};

struct NounClass {
    Agreement agreement;
    // The form is also an accusative ("ženy", "koně"), so before a transitive verb it may be a
    // fronted object of a subject left out: "Ty knihy přinesli včera."
    bool also_accusative;
    // The form is also a dative singular ("muži", "chlapci"): "Muži se líbily ženy".
    bool also_dative = false;
};

// The class of a lower-case word as a plural nominative, if it is one the program knows.
std::optional<NounClass> plural_class(std::u32string_view lower);

// Whether a lower-case word is a masculine animate noun in the singular ("otec", "předseda"):
// beside a plural it forms a mixed subject.
bool singular_person(std::u32string_view lower);

// Whether a lower-case word ending in -li, -ly or -la is a past-tense form, negated ones
// ("nepřišli") included.
bool past_plural(std::u32string_view lower);

// Whether a lower-case word is any past-tense form: "řekl", "řekla", "řeklo", "řekli".
bool past_form(std::u32string_view lower);

// For measurements: how many plural forms the table and the dictionary give.
size_t known_plural_count();

}  // namespace skribon::noun_gender
