#pragma once
// The program's version, set once in the build (the project version in CMakeLists.txt).

namespace skribon {

inline constexpr const char* APP_VERSION = SKRIBON_VERSION;

}  // namespace skribon
