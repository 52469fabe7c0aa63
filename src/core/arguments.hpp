#pragma once
// The program's arguments as UTF-8 (platform_posix.cpp and platform_windows.cpp implement it).
#include <string>
#include <vector>

namespace skribon::platform {

// Its own name first. Windows hands main() its arguments in the ANSI code page, where a folder
// named with Czech letters loses them; they are read again from the wide command line there.
std::vector<std::string> arguments_utf8(int argc, char** argv);

}  // namespace skribon::platform
