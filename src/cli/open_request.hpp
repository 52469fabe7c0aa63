#pragma once
// Starting the program with a file (`skribon manuscript.docx`, or from the file manager), and
// handing the file over to a copy of the program already running.
#include <optional>
#include <string>

#include "cli/command.hpp"

namespace skribon::cli {

struct FileToOpen {
    std::string filename;  // the name the manuscript is called after
    std::string content;
};

// Splits the plain start-up's arguments into its options (left in `inv.args`) and the file to
// open, read whole. Throws SkribonError (Czech) for a file that cannot be read or is too large.
std::optional<FileToOpen> take_file_argument(Invocation& inv);

enum class Handover { kDone, kNotOurs };
// Asks whatever answers on the port to show the file (or just its window): kDone when Beta
// Skribon answered, kNotOurs for another program or no answer.
Handover hand_over(int port, const std::optional<FileToOpen>& file);

}  // namespace skribon::cli
