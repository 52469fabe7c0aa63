#pragma once
#include <stdexcept>
#include <string>

namespace skribon {

// The one error type of the program. Its message is Czech and fit to show the writer as it is.
class SkribonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The writer's file cannot be read as what it claims to be (damaged, empty, another format): a
// fault of the file, which trying again will not mend, not of the program.
class UnreadableFileError : public SkribonError {
  public:
    using SkribonError::SkribonError;
};

// The input is over one of the size limits: refused before the work, nothing stored. Neither
// damage nor a fault of the program; the message tells the writer how to split or slim it.
class TooLargeError : public SkribonError {
  public:
    using SkribonError::SkribonError;
};

}  // namespace skribon
