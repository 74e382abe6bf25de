// The delivered rows of the command table, as command_table_data.cpp lists them: each command's
// keyword, shortest abbreviation, argument kinds and defaults, and its prompt in both languages.
// Texts are UTF-8 here and become Latin-1 when the table is loaded.
#pragma once

#include <array>
#include <span>

namespace tarvo {

// A delivered argument default: a number given in single precision (stored widened to double), or
// a text of at most 16 characters.
struct DeliveredDefault {
  char kind = ' ';  // 'N' number, 'T' text, ' ' no argument
  float number = 0.0f;
  const char* text = nullptr;
};

constexpr DeliveredDefault N(float value) { return {'N', value, nullptr}; }
constexpr DeliveredDefault T(const char* text) { return {'T', 0.0f, text}; }

// A command with arguments.
struct DeliveredCommand {
  int number = 0;
  const char* keyword = nullptr;
  int abbreviation = 0;
  const char* kinds = nullptr;  // one letter per argument: R number, C text, X number or text
  std::array<DeliveredDefault, 9> defaults{};
  const char* german_prompt = nullptr;   // without the ":" that follows it in the table
  const char* english_prompt = nullptr;
  const char* english_first_default = nullptr;  // the English record's first default, where it differs
};

// A keyword without arguments (no prompt, no argument slots).
struct DeliveredKeyword {
  int number = 0;
  const char* keyword = nullptr;
  int abbreviation = 0;
};

std::span<const DeliveredCommand> delivered_commands();
std::span<const DeliveredKeyword> delivered_keywords_without_arguments();

}  // namespace tarvo
