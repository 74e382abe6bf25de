// A small stand-in for the main loop around the command reader: it calls a reader entry with its
// resume variable and, while the reader asks for a line, reads the next typed line into INPUT_LINE
// and calls the entry again, exactly as the program's read loop does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "support/test_program.h"

namespace tarvo::testing {

using ReaderEntry = int (*)(Program&, int);

struct ReaderDriver {
  TestProgram t;
  Program& p;
  std::vector<std::string> help_calls;  // "icmd,ipart,mode" of every help request

  explicit ReaderDriver(const std::string& typed, char language = 'D', bool with_help_file = true)
      : t(typed), p(t.p()) {
    select_language(p, language);
    if (with_help_file) {
      p.READER_STATE.hooks.help = [this](Program&, int icmd, int ipart, int mode) {
        help_calls.push_back(std::to_string(icmd) + "," + std::to_string(ipart) + "," + std::to_string(mode));
      };
    }
  }

  // Runs `entry` until it returns 0; false when the typed input ran out first.
  bool run(ReaderEntry entry, int first = 0) {
    int resume = entry(p, first);
    while (resume >= 1) {
      if (p.OUTPUT_PATH.input_ended) return false;
      p.INPUT_LINE.clear();
      HPTINF(p, 0, 0, p.INPUT_LINE.data(), INPUT_LINE_LENGTH);
      if (p.OUTPUT_PATH.input_ended) return false;
      resume = entry(p, resume);
    }
    return true;
  }

  // The next statement's command number, or −1 when the input ran out.
  int next_command() { return run(GETANW) ? p.ARG_RECORD.command : -1; }
  // The next command with its arguments decoded.
  int next_command_with_arguments() {
    const int c = next_command();
    if (c > 0) {
      EXPECT_TRUE(run(GETANW_NEXT));
    }
    return c;
  }

  std::string output() const { return t.output(); }
  double value(int k) const { return p.ARG_RECORD.ARG_VALUE[k]; }
  std::string text(int k) const { return p.ARG_RECORD.ARG_TEXT[k].trimmed(); }
  std::string keyword(int c) { return current_command_record(p).CMD_KEYWORDS[c].trimmed(); }
  // How often `piece` stands in the output.
  int count(const std::string& piece) const {
    int n = 0;
    const std::string out = output();
    for (std::size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1)) ++n;
    return n;
  }
};

}  // namespace tarvo::testing
