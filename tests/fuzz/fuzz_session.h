// What every fuzz target shares: a scratch folder of its own that is the working folder of the
// whole fuzzing process and is emptied after each input, and a session of the terminal form run
// on a fresh program, as the program runs when it is started in that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvo {
class Program;
}

namespace tarvo::fuzz {

// Makes the scratch folder (once); TMP and TEMP point there, and a session runs in it as its
// working folder, so that every file the program writes stays inside it.
void enter_scratch_folder();

// The scratch folder's path, with no separator at its end.
const std::string& scratch_folder();

// Removes everything the last input left in the scratch folder.
void empty_scratch_folder();

// Writes `content` as file `name` of the scratch folder.
void write_scratch_file(const std::string& name, std::string_view content);

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The lines of `text` that cannot name a file outside the scratch folder: a line with a folder
// separator ("/" or "\") or ".." is left out. Typed lines, and text files that name files or hold
// commands, go through it.
std::string lines_inside_scratch(std::string_view text);

// Runs the program on the terminal frame with `input` as the typed lines until the input ends:
// a fresh program, started as the executable starts it, with its program folder the scratch
// folder and its clock pinned. `before_start`, when given, prepares the program first.
void run_session(const std::string& input, const std::function<void(Program&)>& before_start = {});

// Runs one input of a target that reads a file: the file is written to the scratch folder as
// `name`, the session `commands` runs on it, and the folder is emptied again.
void run_on_file(const std::string& name, std::string_view content, const std::string& commands);

}  // namespace tarvo::fuzz
