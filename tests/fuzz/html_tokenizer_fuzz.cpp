// libFuzzer target: the tokenizer and the edited-panel reader must accept any bytes without
// crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "html/tokenizer.hpp"

namespace {
// Adds up name sizes, attribute counts and text sizes; the total is never checked, so only a crash
// or a hang fails a run.
class Sink : public skribon::html::TokenHandler {
public:
    void start_tag(std::string_view n, const std::vector<skribon::html::Attribute>& a) override {
        total += n.size() + a.size();
    }
    void self_closing_tag(std::string_view n,
                          const std::vector<skribon::html::Attribute>& a) override {
        total += n.size() + a.size();
    }
    void end_tag(std::string_view n) override { total += n.size(); }
    void text(std::string_view t) override { total += t.size(); }
    size_t total = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Sink sink;
    skribon::html::tokenize(in, sink);
    // The true flag selects attribute-value decoding, where a legacy name followed by "=" or a
    // letter stays as written.
    skribon::html::decode_references(in, true);
    return 0;
}
