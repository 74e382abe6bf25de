// The main program: the start-up (palette, windows, run log, start macro) and the main loop that
// brings each dispatcher state what it asks for, run with a stand-in dispatcher.
#include "session/main_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "interp/version_banner.h"
#include "program/program.h"
#include "listing/info_box.h"
#include "online/start_hook.h"
#include "shell/window_services.h"
#include "session/dispatcher.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

struct MainProgram : ::testing::Test {
  std::unique_ptr<testing::TestProgram> t;
  std::vector<std::string> seen;  // what the stand-in dispatcher was called with

  void make(const std::string& input, BuildVariant variant = BuildVariant::Later, const std::string& settings = {}) {
    t = std::make_unique<testing::TestProgram>(input, variant);
    if (!settings.empty()) t->dir.write("tarvo.inf", settings);
    INITIALSETTINGS(t->p());
  }
  Program& p() { return t->p(); }
  // Runs the main program to its end; returns the exit code.
  int run() {
    try {
      TARVO_QW(p());
    } catch (const ProgramStop& stop) {
      return stop.exit_code;
    }
    return -1;
  }
  // A stand-in that records the commands it is given and ends each at once.
  void record_commands() {
    p().MAIN_PROGRAM.dispatcher = [this](Program& q, int state) {
      seen.push_back(state == 0 ? "start" : "command " + std::to_string(q.ARG_RECORD.command));
      return 1;
    };
  }
};

TEST_F(MainProgram, LoopBringsEachStateItsInput) {
  make("ZEIT\nthe answer\n10 20\n");
  p().MAIN_PROGRAM.dispatcher = [this](Program& q, int state) {
    ArgRecord& a = q.ARG_RECORD;
    switch (state) {
      case 0:
        seen.push_back("start");
        return 1;
      case 1:
        seen.push_back("command " + std::to_string(a.command));
        a.LINE_PROMPT = "Zeile:";
        a.LINE_PROMPT_LEN = 6;
        a.LINE_MAX_LEN = 80;
        return 201;
      case 201:
        seen.push_back("line " + q.INPUT_LINE.trimmed());
        return 301;
      default:
        seen.push_back("click " + std::to_string(state) + " " + std::to_string(static_cast<int>(q.CLICK_STATE.x)) +
                       " " + std::to_string(static_cast<int>(q.CLICK_STATE.y)));
        return 1;
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "command 36", "line the answer", "click 301 10 20"}));
  // The end of the input closed the program down.
  EXPECT_NE(t->output().find("I hope you enjoyed using"), std::string::npos);
}

TEST_F(MainProgram, StartUpWindowsPaletteAndRunLog) {
  make("", BuildVariant::Later, "sprache=D\n");
  record_commands();
  EXPECT_EQ(run(), 0);
  const std::string out = t->output();
  EXPECT_EQ(out.substr(0, 15), " Guten Morgen!\n");

  const auto& c = p().MAIN_PROGRAM.colours;
  EXPECT_EQ(c[17], rgb(0, 0, 0));
  EXPECT_EQ(c[18], rgb(0, 0, 255));
  EXPECT_EQ(c[69], rgb(0, 255, 255));
  EXPECT_EQ(c[120], rgb(0, 255, 0));
  EXPECT_EQ(c[171], rgb(255, 255, 0));
  EXPECT_EQ(c[222], rgb(255, 0, 0));
  EXPECT_EQ(c[223], rgb(0, 0, 0));
  EXPECT_EQ(p().PLOT_SETTINGS.ramp_top, 222);
  EXPECT_EQ(p().PLOT_SCREEN.SCREEN_PALETTE[120], rgb(0, 255, 0));
  EXPECT_EQ(t->frame.palette(3).at(32 + 222), rgb(255, 0, 0));
  EXPECT_EQ(t->frame.palette(4).at(48), rgb(175, 175, 175));

  // Four configuration listings, kept since unit 2 is connected to no file yet.
  const auto& kept = p().PLOT_SCREEN.kept_listings;
  int captions = 0;
  for (const std::string& line : kept)
    captions += line == " voller Bildschirm" || line == " Dialogbox" || line == " Graphikfenster" || line == " Info-Box";
  EXPECT_EQ(captions, 4);

  p().frame.focus(COMMAND_WINDOW_UNIT);
  const WindowConfig command = p().frame.get_config();
  EXPECT_EQ(command.numtextrows, 501);
  EXPECT_EQ(command.numtextcols, 105);
  EXPECT_EQ(command.title.view().substr(0, 14), std::string_view("Dialogfenster\0", 14));

  const std::string log = t->dir.read("Tarvo-log-2015-03-05.txt");
  EXPECT_EQ(log.substr(0, 88), "\n" + run_log_frame_line() + "\n");
  EXPECT_NE(log.find(" _/_/_/_/_/_/_/_  Start Tarvo-log  05.03.2015 - 09:05:03  /_/"), std::string::npos);
  EXPECT_NE(log.find("   Stop Tarvo-log  05.03.2015 - 09:05:03"), std::string::npos);
}

TEST_F(MainProgram, WindowHeightsFollowTheEdition) {
  struct Case {
    int edition, command_rows, command_height_offset, graphics_y_offset;
  };
  for (const Case& e : {Case{1, 501, 2, -2}, Case{2, 501, -8, -12}, Case{4, 20, 2, -2}}) {
    make("", BuildVariant::Later, "xversion=" + std::to_string(e.edition) + "\n");
    record_commands();
    run();
    const int rows = p().MAIN_PROGRAM.full_screen.numtextrows;
    const int base = rows - (rows / 2 - 1) - 9;
    EXPECT_EQ(p().frame.get_size(COMMAND_WINDOW_UNIT).height, base + e.command_height_offset) << e.edition;
    p().frame.focus(GRAPHICS_WINDOW_UNIT);
    const int graphics_rows = p().frame.get_config().numtextrows;
    EXPECT_EQ(p().frame.get_size(GRAPHICS_WINDOW_UNIT).y, graphics_rows + e.graphics_y_offset) << e.edition;
    p().frame.focus(COMMAND_WINDOW_UNIT);
    EXPECT_EQ(p().frame.get_config().numtextrows, e.command_rows) << e.edition;
  }
}

TEST_F(MainProgram, StartMacroRunsBeforeTheFirstTypedCommand) {
  make("EXIT\n");
  t->dir.write("auto_makro.mak", "ZEIT\nLANG\n");
  record_commands();
  run();
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "command 36", "command 157", "command 163"}));
}

TEST_F(MainProgram, EarlierBuildWritesNoRunLogAndListsNoConfiguration) {
  make("", BuildVariant::Earlier);
  record_commands();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(t->dir.read("Tarvo-log-2015-03-05.txt"), "");
  EXPECT_TRUE(p().PLOT_SCREEN.kept_listings.empty());
  p().frame.focus(GRAPHICS_WINDOW_UNIT);
  EXPECT_EQ(p().frame.get_config().title.view().substr(0, 16), std::string_view("graphics window\0", 16));
}

// A frame that refuses the graphics window's configuration.
struct RefusingFrame : TerminalFrame {
  using TerminalFrame::TerminalFrame;
  bool set_config(WindowConfig& config) override {
    if (focused_unit() == 3) return false;
    return TerminalFrame::set_config(config);
  }
};

TEST(MainProgramStart, RefusedWindowConfigurationStopsTheStart) {
  std::istringstream in;
  std::ostringstream out;
  RefusingFrame frame(in, out);
  testing::ScratchDir dir;
  auto program = Program::create(frame);
  program->program_folder = dir.path.string();
  int code = -1;
  try {
    TARVO_QW(*program);
  } catch (const ProgramStop& stop) {
    code = stop.exit_code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.str(), " Guten Morgen!\n +++ Fehler beim Aufruf von SetWindowConfig - Graphikfenster\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(MathErrors, FailedResultsBecomeZero) {
  EXPECT_EQ(MATHERRQQ(std::sqrt(-1.0)), 0.0);
  EXPECT_EQ(MATHERRQQ(std::log(0.0)), 0.0);
  EXPECT_EQ(MATHERRQQ(2.5), 2.5);
}

// The earlier build's right-click handler, reached from the terminal frame's mouse script: a right
// click on the floor plan shows element or point information in the info window; the later build
// registers no such handler on the terminal frame.
// The start opens the interactive envelope window over the whole line, as the menu item Graphics →
// Envelopes does, and the info box keeps its greeting.
TEST_F(MainProgram, EnvelopeWindowOpensAtStartAndTheInfoBoxGreets) {
  make("");
  p().MAIN_PROGRAM.dispatcher = TARVO;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(t->dir.path);
  run();
  std::filesystem::current_path(previous);
  EXPECT_EQ(mouse_mode(p()), PLOT_MOUSE_ENVELOPE);
  EXPECT_FALSE(t->frame.drawing(GRAPHICS_WINDOW_UNIT).empty());
  std::string info;
  for (const auto& op : t->frame.drawing(INFO_WINDOW_UNIT))
    if (op.kind == DrawKind::Text) info += op.text + "\n";
  const std::string greeting(message_text(p(), 353).substr(0, 25));
  EXPECT_NE(info.find(greeting.substr(0, greeting.find_last_not_of(' ') + 1)), std::string::npos) << info;
}

// PAGE redraws the window as it was first drawn. The resonance chart draws the phase-space window's
// status strip and then its own over the cleared strip; the redraw clears the strip again before the
// second, so the two strips (of different lengths and text sizes) do not lie over each other.
TEST_F(MainProgram, PageRedrawsTheResonanceChartAsFirstDrawn) {
  make("RESOK,4.2,3.3,0.5,3,3,0\nPAGE\nEXIT\n");
  p().MAIN_PROGRAM.dispatcher = TARVO;
  std::vector<std::string> pictures;  // the graphics window's drawing at each of its clears
  t->frame.write_pictures("p", [&](const std::vector<DrawOp>& ops, int width, int, RgbColour, const std::string&) {
    if (width < 1000) return;  // the info box and the command window
    std::ostringstream s;
    for (const DrawOp& op : ops) {
      s << static_cast<int>(op.kind) << ' ' << op.colour << ' ' << op.style << ' ' << op.at.x << ',' << op.at.y << ' '
        << op.filled << ' ' << op.text << ' ' << op.rotation << ':';
      for (const Point& q : op.points) s << ' ' << q.x << ',' << q.y;
      s << '\n';
    }
    pictures.push_back(s.str());
  });
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(t->dir.path);
  run();
  std::filesystem::current_path(previous);
  t->frame.write_remaining_pictures();
  // The chart as drawn (written when PAGE cleared the window) and as PAGE drew it again.
  ASSERT_GE(pictures.size(), 2u);
  const std::string& drawn = pictures[pictures.size() - 2];
  const std::string& redrawn = pictures.back();
  EXPECT_NE(drawn.find("resok,4.20000"), std::string::npos);
  EXPECT_EQ(redrawn, drawn);
}

TEST_F(MainProgram, EarlierRightClickOnTheFloorPlanShowsInformation) {
  std::string clicks;
  for (int x = 100; x <= 900; x += 200)
    for (int y = 100; y <= 700; y += 150) clicks += "::mouse 3," + std::to_string(x) + "," + std::to_string(y) + ",2\n";
  make("SKIP,'-2D-'\nPSUR,1000,0,0,0,0,700,100\n" + clicks + "STOP\n", BuildVariant::Earlier);
  p().MAIN_PROGRAM.dispatcher = TARVO;
  // The dispatcher opens its working files in the working folder: the test's own.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(t->dir.path);
  run();
  std::filesystem::current_path(previous);
  // The info window draws its lines as text.
  std::string info;
  for (const auto& op : t->frame.drawing(INFO_WINDOW_UNIT))
    if (op.kind == DrawKind::Text) info += op.text + "\n";
  EXPECT_NE(info.find("mm"), std::string::npos) << info;
  EXPECT_NE(info.find("    Typ: "), std::string::npos) << info;  // an element was picked, with its kind
  EXPECT_EQ(t->output().find("no mouse handler"), std::string::npos);
}

}  // namespace
}  // namespace tarvo
