// A small stand-in for the main loop around the dispatcher: TARVO with the loop state, and while
// the reader that the state asks for needs a line, the next typed line into INPUT_LINE. The
// program works in its scratch folder, where the start-up opens "prot" and "log.mak".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interp/command_reader.h"
#include "interp/file_slots.h"
#include "interp/language_selection.h"
#include "interp/output_path.h"
#include "interp/version_banner.h"
#include "model/element_table.h"
#include "program/program.h"
#include "session/dispatcher.h"
#include "support/test_program.h"

namespace tarvo::testing {

struct DispatcherDriver {
  TestProgram t;
  Program& p;
  std::filesystem::path previous_folder = std::filesystem::current_path();
  int state = 0;
  bool stopped = false;  // the close-down ended the program

  explicit DispatcherDriver(const std::string& typed, const char* language = "D",
                            BuildVariant variant = BuildVariant::Later)
      : t(typed, variant), p(t.p()) {
    std::filesystem::current_path(t.dir.path);
    SET_LANG(p, language, 0);
  }
  ~DispatcherDriver() { std::filesystem::current_path(previous_folder); }

  // The start-up, and afterwards the short line when a test asked for it (the start-up loads the
  // start system of the library over whatever the table held).
  int start_up() {
    const int next = TARVO(p, 0);
    if (line_wanted) make_line();
    return next;
  }

  // Gives the program no library: its file cannot be created, so the start-up works on the first
  // example system.
  void no_library() {
    int unit = 0;
    INIT_SETNAME(p, 1, (t.dir.path / "no-such-folder" / "rivad").string(), unit);
  }

  // Brings the lines the reader asks for; false when the typed input has ended.
  bool read(int (*entry)(Program&, int)) {
    int k = entry(p, 0);
    while (k >= 1) {
      if (p.OUTPUT_PATH.input_ended) return false;
      p.INPUT_LINE.clear();
      HPTINF(p, 0, 0, p.INPUT_LINE.data(), INPUT_LINE_LENGTH);
      if (p.OUTPUT_PATH.input_ended) return false;
      k = entry(p, k);
    }
    return true;
  }

  // The start-up (unless it has run), then commands until the typed input ends (or the program
  // stops). Returns the last state.
  int run() {
    try {
      if (state == 0) state = start_up();
      for (;;) {
        int (*entry)(Program&, int) = nullptr;
        if (state == 1) entry = GETANW;
        if (state >= 101 && state <= 199) entry = GETANW_NEXT;
        if (state >= 200 && state <= 299) entry = GETANW_LINE;
        if (entry == nullptr || !read(entry)) return state;
        state = TARVO(p, state);
      }
    } catch (const ProgramStop&) {
      stopped = true;
    }
    return state;
  }

  // A short line for commands that change elements: the start, three drifts of 100, 200 and 300
  // mm labelled "D1".."D3", and carbon 12 (charge 6) at 10 % of the speed of light with
  // emittances of 10 and 20 mm·mrad.
  void build_line() {
    line_wanted = true;
    make_line();
  }
  bool line_wanted = false;
  void make_line() {
    // The calculation settings and the fit table of the start system go with it.
    p.CALC_CONTROL = CalcControl{};
    p.FIT_CONSTRAINTS = FitConstraints{};
    ElementTable& table = p.ELEMENT_TABLE;
    table.count = 1;
    table.clear_element(1);
    table.type(1) = 16;
    for (int k = 1; k <= 3; ++k) {
      const int i = ++table.count;
      table.clear_element(i);
      table.type(i) = 2;
      table.param(i, 4) = 100.0 * k;
      table.label(i) = "D" + std::to_string(k);
    }
    p.CALC_CONTROL.END_ELEMENT = table.count;
    p.BEAM_STATE.charge_state = 6.0;
    p.BEAM_STATE.mass_number = 12.0;
    p.BEAM_STATE.velocity = 10.0;
    p.BEAM_STATE.horizontal_emittance = 10.0;
    p.BEAM_STATE.vertical_emittance = 20.0;
  }

  // Further typed lines, for a run() after the typed input had ended.
  void type_more(const std::string& typed) {
    t.in.clear();
    t.in.str(typed);
    p.OUTPUT_PATH.input_ended = false;
  }

  // What the command window showed after the start-up's status line.
  std::string commands_output() const {
    const std::string out = output();
    const std::size_t at = std::min(out.find(" Gib Anweisungen:"), out.find(" enter command:"));
    return at == std::string::npos ? std::string() : out.substr(at);
  }
  // The file `name` of the scratch folder with what its unit holds written out.
  std::string written(const std::string& name, int unit) {
    p.units.flush(unit);
    return file(name);
  }

  // The start-up alone, with the protocol switched off afterwards when `protocol` is false.
  void start(bool protocol = true) {
    state = start_up();
    if (!protocol) p.RUN_FLAGS.protocol_switch = 0;
  }

  std::string output() const { return t.output(); }
  // Whether `line` stands in the output as a whole line (also right after a prompt, whose line the
  // typed answer would have ended).
  bool shows_line(const std::string& line) const {
    const std::string out = "\n" + output();
    for (std::size_t at = out.find(line + "\n"); at != std::string::npos; at = out.find(line + "\n", at + 1)) {
      if (out[at - 1] == '\n' || out.compare(at - 2, 2, ": ") == 0) return true;
    }
    return false;
  }
  int count(const std::string& piece) const {
    int n = 0;
    const std::string out = output();
    for (std::size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1)) ++n;
    return n;
  }
  std::string file(const std::string& name) const { return t.dir.read(name); }
};

}  // namespace tarvo::testing
