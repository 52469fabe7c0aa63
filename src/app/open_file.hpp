#pragma once
// A file the writer opens with the program (from the file manager, `skribon FILE`, or handed
// over by a second start): it becomes a new manuscript named after the file, or, when the
// library already has a manuscript of that name, the writer is asked first whether it is a new
// version of it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skribon::open_file {

// Takes the file and returns the page to show: the new manuscript's page, or the question.
// Throws what an upload throws (an unsupported type is an UnreadableFileError).
std::string take(const std::string& filename, std::string_view content);

// A file waiting for the writer's answer.
struct Question {
    std::string filename;
    std::string name;  // the manuscript of the same name
    int64_t manuscript_id = 0;
};
std::optional<Question> question(const std::string& token);

enum class Answer { kNewVersion, kNewManuscript };
// Stores the waiting file as the writer chose and returns the manuscript's page; nothing when
// the question is no longer open (answered already, or the program restarted).
std::optional<std::string> answer(const std::string& token, Answer choice);

// The window shows a page and comes to the front; set by the front end that has a window.
void set_presenter(std::function<void(const std::string& page)> presenter);
void present(const std::string& page);

}  // namespace skribon::open_file
