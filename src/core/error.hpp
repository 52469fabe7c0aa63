#pragma once
#include <stdexcept>
#include <string>

namespace skribon {

// The one error type of the program. Its message is Czech and fit to show the writer as it is.
class SkribonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace skribon
