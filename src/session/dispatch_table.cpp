// The dispatch table: each command number and the handler it jumps to, with its preset class.
#include "session/dispatch_table.h"

#include <array>

#include "interp/command_table.h"
#include "interp/output_path.h"
#include "platform/fio/items.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo {

namespace {


struct Binding {
  int number;
  CommandHandler handler;
};

// The handlers that are built; every other command from 1 to 164 and STOP answers that it is not
// available yet.
constexpr Binding BUILT[] = {
    {1, commands::KELE},    {2, commands::KSOL},    {3, commands::KELL},    {4, commands::KTEI},
    {5, commands::AKOP},    {6, commands::ASOL},    {7, commands::AELE},    {8, commands::AENV},
    {9, commands::ITER},    {10, commands::FIT1},   {12, commands::TEIL},   {13, commands::GANZ},
    {14, commands::RECH},   {15, commands::TEXT},   {16, commands::ELLI},   {17, commands::EINZ},
    {18, commands::KRAU},   {19, commands::DIM4},   {20, commands::FIT2},   {21, commands::FINI},
    {22, commands::AELL},   {23, commands::AVAR},   {24, commands::PREL},   {25, commands::PNUL},
    {26, commands::PROT},   {27, commands::COPY},   {28, commands::AUSG},   {29, commands::RSET},
    {30, commands::FSTD},   {31, commands::VSTD},   {33, commands::KEMI},   {34, commands::KBET},
    {35, commands::QFIT},   {36, commands::ZEIT},   {37, commands::GROB},   {38, commands::FEIN},
    {39, commands::DIM6},   {40, commands::PRO},    {41, commands::END},    {42, commands::LISP},
    {43, commands::SAVE},   {44, commands::SAVP},   {45, commands::LESP},   {46, commands::PLAK},
    {47, commands::KPRO},   {48, commands::SOLI},   {49, commands::SOLB},   {50, commands::KART},
    {51, commands::MATR},   {52, commands::MATF},   {53, commands::SKIP},   {54, commands::SAVS},
    {55, commands::LESS},   {56, commands::UNSV},   {57, commands::INPU},   {58, commands::TRA},
    {60, commands::LINK},   {61, commands::LAZY},   {62, commands::BUSY},   {66, commands::FAKZ},
    {67, commands::FDWN},   {68, commands::MODE},   {69, commands::PUTM},   {70, commands::PUTS},
    {71, commands::PUTA},   {72, commands::GETM},   {73, commands::GETS},   {74, commands::GETA},
    {75, commands::LESM},   {76, commands::SAVM},   {77, commands::DELE},   {78, commands::IELE},
    {79, commands::ISOL},   {80, commands::KORE},   {81, commands::CONT},   {82, commands::MOVE},
    {83, commands::ATYP},   {84, commands::BTYP},   {85, commands::KILL},   {86, commands::NJOB},
    {87, commands::AUFL},   {88, commands::KRND},   {89, commands::TSTD},   {94, commands::BLOW},
    {95, commands::ZRUK},   {96, commands::IVAR},   {104, commands::OVER},  {105, commands::MORD},
    {107, commands::ZYKL},  {108, commands::TAUS},  {110, commands::DIR},   {111, commands::SCRA},
    {114, commands::QURF},  {124, commands::OPEN},  {125, commands::CLOSE}, {127, commands::LOCUS},
    {128, commands::LABEL}, {131, commands::POSI},  {132, commands::PUMA},  {136, commands::RIVAD},
    {150, commands::DEFINE}, {151, commands::ASYM}, {152, commands::DSYM},  {157, commands::LANG},
    {161, commands::MAKRO}, {163, commands::EXIT},  {180, commands::STOP},
};

// The exchange commands.
constexpr Binding EXCHANGE_BUILT[] = {
    {117, commands::EXPORT},
    {118, commands::IMPORT},
};

// Device access and the start time of the time functions.
constexpr Binding DEVICE_ACCESS[] = {
    {115, commands::INQU}, {122, commands::XEIN}, {123, commands::XAUS},
    {137, commands::TSTART}, {142, commands::NSTART}, {143, commands::TFMODE},
};
// Ring optics.
constexpr Binding RING_OPTICS[] = {{59, commands::TUNE},  {93, commands::SYNC},    {97, commands::KZUF},
                                   {109, commands::RKOF}, {133, commands::WOLKE}, {134, commands::BIN},
                                   {140, commands::QDIA}, {106, commands::AFIX},
                                   {103, commands::FIXI}};

// The application shell: the macro menus, the replay of a recorded click and the extended labels.
constexpr Binding SHELL[] = {{116, commands::PLUS_CURSOR}, {159, commands::XLABEL}, {162, commands::MENUE}};

// The normal period and the compressed forms of the line.
constexpr Binding COMPRESSION[] = {
    {99, commands::NPER}, {100, commands::KOMP}, {101, commands::EXPA}, {126, commands::DRAHT}, {164, commands::MKOMP},
};

// The report, table and CAD writers.
constexpr Binding REPORTS[] = {
    {130, commands::SAVOPT},
    {153, commands::REFP},
    {155, commands::REPORT},
    {160, commands::UTIL},
};

// Pictures: the PostScript hardcopy of the graphics window.
constexpr Binding PICTURES[] = {{113, commands::HCOP}};
// The picture commands of the optics window.
constexpr Binding BEAM_LINE_PLOTS[] = {
    {63, commands::PENV}, {91, commands::PAGE}, {92, commands::DELP}, {112, commands::PSUR}, {129, commands::LABMOD}, {144, commands::POVRAY},
    {145, commands::QPGRAD}, {64, commands::LOES}, {102, commands::AXEN},
};

// The phase-space window: its picture, the display modes and the density cells.
constexpr Binding PHASE_SPACE[] = {{65, commands::PELL}, {98, commands::PMOD}, {158, commands::CBIN}};

// Beam diagnostics, orbit correction and alignment.
constexpr Binding DIAGNOSTICS[] = {
    {32, commands::KAKZ}, {90, commands::PAKZ}, {120, commands::SPOS}, {121, commands::KPOS},
    {135, commands::MISAL}, {148, commands::DEFBUMP}, {149, commands::BUMP}, {154, commands::ALIGN},
};

// Batch runs and test tools: the test command.
constexpr Binding BATCH_AND_TESTS[] = {{119, commands::TEST_TOOLS}};
// The online operator tools: the expert console.
constexpr Binding OPERATOR_TOOLS[] = {{156, commands::QOXEXP}};
// The resonance chart, the bunch, the animated run, the envelope window and its settings.
constexpr Binding INTERACTIVE_PICTURES[] = {{11, commands::CURS},    {138, commands::BUNCH},   {139, commands::RESOK},
                                   {141, commands::PLAYER}, {146, commands::AUTOFIT}, {147, commands::REVERT}};

constexpr int PREFILL_ALL[] = {3, 4, 18, 32, 33, 34, 49, 50, 53, 57, 86, 88, 99, 102};
constexpr int PREFILL_REST[] = {27, 35, 77, 82, 104, 114};

std::array<DispatchRow, LAST_COMMAND + 1> make_table() {
  std::array<DispatchRow, LAST_COMMAND + 1> rows{};
  for (int n : PREFILL_ALL) rows[static_cast<std::size_t>(n)].prefill = Prefill::All;
  for (int n : PREFILL_REST) rows[static_cast<std::size_t>(n)].prefill = Prefill::Rest;
  for (const Binding& b : BUILT) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : EXCHANGE_BUILT) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : DEVICE_ACCESS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : RING_OPTICS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : COMPRESSION) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : PICTURES) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : REPORTS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : BEAM_LINE_PLOTS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : SHELL) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : DIAGNOSTICS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : PHASE_SPACE) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : BATCH_AND_TESTS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : OPERATOR_TOOLS) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (const Binding& b : INTERACTIVE_PICTURES) rows[static_cast<std::size_t>(b.number)].handler = b.handler;
  for (int n = 165; n <= 179; ++n) rows[static_cast<std::size_t>(n)].handler = commands::UNASSIGNED;
  return rows;
}

const std::array<DispatchRow, LAST_COMMAND + 1>& table() {
  static const std::array<DispatchRow, LAST_COMMAND + 1> rows = make_table();
  return rows;
}

}  // namespace

const DispatchRow& dispatch_row(int n) { return table()[static_cast<std::size_t>(n >= 1 && n <= LAST_COMMAND ? n : 1)]; }

bool command_available(int n) { return dispatch_row(n).handler != nullptr; }

int command_without_action(Program& p) {
  const std::string keyword = p.SESSION_LOOP_STATE.CUR_KEYWORD.trimmed();
  show_message(p, 1020, {std::string_view(keyword)}, 1);
  return END_COMMAND(p);
}

void build_argument_tables(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  const CommandRecord& r = current_command_record(p);
  for (int n = 1; n <= LAST_COMMAND; ++n) {
    s.ARG_COUNT[n] = r.argument_count(n);
    s.NO_ARG_ACTION[n] = s.ARG_COUNT[n] == 0 ? 0 : 1;
  }
  s.ARG_COUNT[14] = 0;                 // RECH reads its one argument in its own question
  s.ARG_COUNT[53] = -s.ARG_COUNT[53];  // SKIP and PENV ask for their arguments themselves
  s.ARG_COUNT[63] = -s.ARG_COUNT[63];
  s.ARG_COUNT[81] = 0;                 // CONT reads its loop value in its own question
  s.NO_ARG_ACTION[81] = 0;
  s.NO_ARG_ACTION[1] = 3;   // KELE: an empty answer closes the undo step
  s.NO_ARG_ACTION[14] = 0;  // RECH
  s.NO_ARG_ACTION[26] = 0;  // PROT acts on the values its slots still hold
  s.NO_ARG_ACTION[31] = 2;  // VSTD has its own case without arguments
  s.NO_ARG_ACTION[57] = 0;  // INPU
}

}  // namespace tarvo
