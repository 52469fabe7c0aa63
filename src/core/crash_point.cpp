#include "core/crash_point.hpp"

#include <atomic>
#include <cstdlib>
#include <string>

#include "core/platform.hpp"

namespace skribon {

namespace {

long crash_at() {
    static const long at = [] {
        const char* v = std::getenv("SKRIBON_TEST_CRASH_AT");
        return v ? std::strtol(v, nullptr, 10) : 0L;
    }();
    return at;
}

std::atomic<long> reached{0};

}  // namespace

void crash_point(const char* step) {
    long at = crash_at();
    if (at <= 0 || reached.fetch_add(1) + 1 != at) return;
    std::string line = std::string("SKRIBON_CRASH ") + step + "\n";
    // Nothing is flushed or unwound: what is on the disk now is what a crash would leave.
    platform::die_now(line);
}

}  // namespace skribon
