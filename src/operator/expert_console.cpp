// The expert console: the splitting of a console line into words, the dispatch on the option
// word, the help and usage lines, and the options that talk to the control system. The optics
// options live in console_optics.cpp, the device menu and beam-line actions the console runs in
// device_menu.cpp and beam_line_menu.cpp.
#include "operator/expert_console.h"

#include <algorithm>
#include <array>
#include <string>

#include "interp/file_slots_records.h"
#include "interp/output_path.h"
#include "interp/symbols.h"
#include "interp/text_readers.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "operator/beam_line_menu.h"
#include "operator/device_menu.h"
#include "operator/operator_texts.h"
#include "optics/beam_definition.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Every console option keeps its parsed words and last values in this one shared state, so later
// options see what earlier ones stored.
ConsoleState& console(Program& p) { return p.OPERATOR_STATE.console; }

// Each call writes one formatted record to the command window unit, with Fortran-style format
// strings.
void out(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  p.units.write(COMMAND_WINDOW_UNIT, format, items);
}

// Word k with the blanks that follow it, as the console's word table delimits it.
std::string_view raw_word(const Program& p, int k) {
  // word_starts holds 1-based start columns, and the end of word k is the start of word k + 1. So
  // the table needs word_count + 1 entries, and the returned word keeps the blanks that follow it.
  const ConsoleState& c = p.OPERATOR_STATE.console;
  if (k < 1 || k > c.word_count) return {};
  const std::string_view line = p.INPUT_LINE.view();
  // For example, with starts 1 and 7, word 1 covers columns 1 to 6, that is characters 0 to 5 of
  // the view.
  const auto from = static_cast<std::size_t>(c.word_starts[static_cast<std::size_t>(k - 1)] - 1);
  const auto to = static_cast<std::size_t>(c.word_starts[static_cast<std::size_t>(k)] - 1);
  // A start beyond the line or an empty span yields an empty word; the end is also clipped to the
  // line length.
  if (from >= line.size() || to <= from) return {};
  return line.substr(from, std::min(to, line.size()) - from);
}

// Must run before any option handler, because raw_word and all the console readers depend on the
// word table and count filled in here.
void split_line(Program& p) {
  ConsoleState& c = console(p);
  c.word_count = STRANA(p.INPUT_LINE.view(), ' ', std::span<std::int32_t>(c.word_starts), CONSOLE_MAX_WORDS, 0);
  // The option is word 1, cut to 32 characters and put through KLGR. Dispatch then compares it
  // with the uppercase keywords of OPTIONS.
  c.option = raw_word(p, 1).substr(0, 32);
  KLGR(c.option, 32);
}

// Words first, first + 1, ... read into `values`; false at the first that is no number.
template <std::size_t N>
bool console_integers(Program& p, int first, std::array<std::int32_t, N>& values) {
  // Stops at the first word that fails; the values read before it stay stored in the array.
  for (std::size_t k = 0; k < N; ++k)
    if (!console_integer(p, first + static_cast<int>(k), values[k])) return false;
  return true;
}

// Stores `value` in `field` and prints the label with it [I4].
void set_shown(Program& p, std::string_view label, std::int32_t& field, std::int32_t value) {
  // The field is set before printing, so the printed value is the one just stored.
  field = value;
  out(p, "(A,I4)", {label, field});
}

const char* mefi_usage(const Program& p) {
  return p.SETTINGS_VARIABLES.xversion == 2 ? " -mefi vacc e f i gantry" : " -mefi vacc e f i ext-time";
}

void vacc(Program& p) {
  console_line(p, " -vacc number");
  std::int32_t v = 0;
  // Too few words returns silently. A word that is not a number is reported by console_integer
  // before the return.
  if (console(p).word_count < 2 || !console_integer(p, 2, v)) return;
  console(p).work_vacc = v;
  p.INTERFACE_STATE.selected_vacc = FSELECTVACC(p, v);
  out(p, "(A,I7)", {std::string_view(" -vacc ="), p.INTERFACE_STATE.selected_vacc});
  M_LOADBEAMLINE(p);
}

// Needs the option plus five integers, so six words. The usage line is printed before that check.
void mefi(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, mefi_usage(p));
  if (c.word_count < 6) return;
  std::array<std::int32_t, 5> w{};
  if (!console_integers(p, 2, w)) return;
  c.work_vacc = w[0];
  InterfaceState& s = p.INTERFACE_STATE;
  MefiSelection& m = p.MEFI_SELECTION;
  s.selected_vacc = FSELECTVACC(p, c.work_vacc);
  out(p, "(A,I7)", {std::string_view(" -vacc ="), s.selected_vacc});
  set_shown(p, "Energie= ", m.ENERGY, w[1]);
  set_shown(p, "Fokus= ", m.FOCUS, w[2]);
  set_shown(p, "Intensitaet= ", m.INTENSITY, w[3]);
  const bool second = p.SETTINGS_VARIABLES.xversion == 2;
  // The reference binds to the gantry angle in edition 2 and to the console's extraction time
  // otherwise, so set_shown and FSELECTMEFI work on the right field.
  std::int32_t& fourth = second ? m.GANTRY : c.extraction_time;
  set_shown(p, second ? "Gantrywinkel= " : "Extraktionszeit= ", fourth, w[4]);
  FSELECTMEFI(p, s.selected_vacc, m.ENERGY, m.FOCUS, m.INTENSITY, fourth, c.energy, c.focus, c.intensity, c.fourth);
  // Called only for a positive energy, and always with the energy negated.
  if (c.energy > 0.0) KBET(p, -c.energy);
  out(p, "(A,F10.4,2X,F8.4,2X,E8.3,2X,F8.4)",
      {std::string_view(" LIBC-Werte: "), c.energy, c.focus, c.intensity, c.fourth});
  M_LOADBEAMLINE(p);
}

// Prints the usage line, fetches the current VACC, then shows it from the interface state.
void get_vacc(Program& p) {
  console_line(p, " -getVACC");
  FGETSELECTEDVACC(p);
  out(p, "(A,I7)", {std::string_view(" Aktueller VACC ="), p.INTERFACE_STATE.selected_vacc});
}

// Reads the current selection into both the console's real values and the MEFI index fields.
void get_mefi(Program& p) {
  ConsoleState& c = console(p);
  MefiSelection& m = p.MEFI_SELECTION;
  console_line(p, " -getMEFI");
  FGETMEFIVALUE(p, c.energy, c.focus, c.intensity, c.fourth, m.ENERGY, m.FOCUS, m.INTENSITY, m.GANTRY);
  out(p, "(A,F8.3)", {std::string_view("Energie [MeV/u]=      "), c.energy});
  out(p, "(A,F8.3)", {std::string_view("Fokus [mm]=           "), c.focus});
  out(p, "(A,1P,E8.2)", {std::string_view("Intensitaet =         "), c.intensity});
  out(p, "(A,I3,I2,I3,A,I2)",
      {std::string_view(" EFI="), m.ENERGY, m.FOCUS, m.INTENSITY, std::string_view(" - gantry="), m.GANTRY});
  // The squared focus of the current focus index as the symbol "F<index>".
  const std::string name = fio::format_record("(A,I1)", {std::string_view("F"), m.FOCUS});
  const std::string value = fio::format_record("(F6.2)", {c.focus * c.focus});
  DEFIX(p, name, 2, value, 6);
  if (p.SETTINGS_VARIABLES.xversion == 2) {
    out(p, "(A,F8.3)", {std::string_view("Gantry-Winkel [Grad]= "), c.fourth});
    // LABCON gives the element number − 1, and 0 when the label is missing, so n > 1 means
    // GANT_ROT was found at element 2 or later.
    const int n = LABCON(p, "GANT_ROT", 1) + 1;
    // The gantry element's fifth parameter takes the angle minus 90: a gantry angle of 180 stores
    // 90.
    if (n > 1) p.ELEMENT_TABLE.param(n, 5) = c.fourth - 90.0;
  } else {
    out(p, "(A,F8.3)", {std::string_view("Extraktionszeit=     "), c.fourth});
  }
  if (c.energy > 0.0) KBET(p, -c.energy);
  // VARUS runs last, after the symbol, the gantry parameter and the beam energy have been updated.
  VARUS(p);
}

// Prints the selected VACC, the parameter name, the last value and a caller-supplied suffix on one
// line.
void print_value(Program& p, std::string_view label) {
  const ConsoleState& c = console(p);
  out(p, "(A,I7,1X,A,A,F16.8,A)",
      {std::string_view(" vacc"), p.INTERFACE_STATE.selected_vacc, used_part(c.parameter.view()), std::string_view(" ="),
       c.last_value, label});
}

void dvm(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, " -dvm <parameter>");
  if (c.word_count < 2) return;
  c.parameter = raw_word(p, 2).substr(0, 32);
  // The previous last_value is passed along with the read.
  c.last_value = FGETFLOATVALUE(p, used_part(c.parameter.view()), 0, c.last_value);
  print_value(p, "");
}

void execute_changes(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, " -executechanges <Option>");
  std::int32_t option = 0;
  if (c.word_count < 2 || !console_integer(p, 2, option)) return;
  c.commit_option = option;
  out(p, "(A,I7)", {std::string_view(" ExecuteChanges liefert: "), FEXECUTECHANGES(p, c.commit_option)});
}

void set_pc(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, " -setPC PC_ID DVM_ID");
  std::int32_t pc = 0, id = 0;
  if (c.word_count < 3 || !console_integer(p, 2, pc) || !console_integer(p, 3, id)) return;
  c.pc_id = pc;
  c.dvm_id = id;
  out(p, "(A,I4)", {std::string_view("Eingabe der (INT) PC-ID: "), c.pc_id});
  out(p, "(A,I4)", {std::string_view("Eingabe der (INT) DVM-ID: "), c.dvm_id});
  FSETIPC_DVM_ID(p, c.pc_id, c.dvm_id);
}

// With fewer than two words it returns before even printing the usage line.
void set_data(Program& p) {
  ConsoleState& c = console(p);
  if (c.word_count < 2) return;
  console_line(p, " -sd (-db) SD-Parameter");
  // The name is the third word in every form; a line without it reads nothing.
  if (!console_has_words(p, 3)) return;
  c.parameter = raw_word(p, 3).substr(0, 32);
  const std::string_view name = used_part(c.parameter.view());
  // Only the first three characters are compared, so "-db" followed by anything also selects the
  // stored read. The stored value is looked up with the current VACC and the MEFI indices.
  if (raw_word(p, 2).substr(0, 3) == "-db") {
    const MefiSelection& m = p.MEFI_SELECTION;
    c.last_value = FNEUGETLASTFLOATVALUESD(
        p, name, {p.INTERFACE_STATE.selected_vacc, 0, m.ENERGY, m.FOCUS, m.INTENSITY, m.GANTRY});
    print_value(p, " abgelegt,");
  } else {
    c.last_value = FGETFLOATVALUESD(p, name, 0, c.last_value);
    print_value(p, " aktuell  ");
  }
}

// Needs the option plus four integers. The usage line is printed only when enough words are
// present.
void prepare_ramp(Program& p) {
  ConsoleState& c = console(p);
  if (c.word_count < 5) return;
  console_line(p, " -prepramp vacc e f i");
  std::array<std::int32_t, 4> w{};
  if (!console_integers(p, 2, w)) return;
  InterfaceState& s = p.INTERFACE_STATE;
  MefiSelection& m = p.MEFI_SELECTION;
  set_shown(p, "useVACC= ", s.selected_vacc, w[0]);
  set_shown(p, "Energie= ", m.ENERGY, w[1]);
  set_shown(p, "Fokus= ", m.FOCUS, w[2]);
  set_shown(p, "Intensitaet= ", m.INTENSITY, w[3]);
  FSTARTRAMPDATAGENERATION(p, s.selected_vacc, m.ENERGY, m.FOCUS, m.INTENSITY);
  out(p, "(A,I6)", {std::string_view("-prepramp= "), s.ramp_instance_id});
}

// Words 2 and 3 are the event and delay integers; words 4 and 5 are the ramp type and device name,
// stored as text.
void read_ramp(Program& p) {
  ConsoleState& c = console(p);
  if (c.word_count < 5) return;
  console_line(p, " -readramp iEvent iDelay ramptype devicename");
  std::array<std::int32_t, 2> w{};
  if (!console_integers(p, 2, w)) return;
  InterfaceState& s = p.INTERFACE_STATE;
  set_shown(p, "iEvent= ", s.sync_event, w[0]);
  set_shown(p, "iDelay= ", s.sync_delay, w[1]);
  c.ramp_type = raw_word(p, 4).substr(0, 32);
  console_line(p, " ramptype= " + std::string(used_part(c.ramp_type.view())) + "End");
  c.device = raw_word(p, 5).substr(0, 32);
  console_line(p, " devicename= " + std::string(used_part(c.device.view())) + "End");
  c.last_value = FGETRAMPDATAVALUE(p, s.sync_event, s.sync_delay, used_part(c.ramp_type.view()), used_part(c.device.view()));
  out(p, "(A,1X,F10.4)", {std::string_view("Rampenwert= "), c.last_value});
}

// Needs five integers after the option; the sync event and delay go to the interface state, the
// other three to the console state.
void read_sync(Program& p) {
  ConsoleState& c = console(p);
  if (c.word_count < 6) return;
  console_line(p, " -readsync startelement endelement event delay group");
  std::array<std::int32_t, 5> w{};
  if (!console_integers(p, 2, w)) return;
  InterfaceState& s = p.INTERFACE_STATE;
  set_shown(p, "startelement= ", c.sync_start, w[0]);
  set_shown(p, "endelement= ", c.sync_end, w[1]);
  set_shown(p, "event= ", s.sync_event, w[2]);
  set_shown(p, "delay= ", s.sync_delay, w[3]);
  set_shown(p, "group= ", c.sync_group, w[4]);
  READSYNC(p, c.sync_start, c.sync_end, s.sync_event, s.sync_delay, c.sync_group);
}

// The beam line is always reloaded. A section is loaded as well only when section_of_name gives a
// positive number for the name.
void beam_path(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, " -Strahlweg <name>");
  if (c.word_count < 2) return;
  c.section = raw_word(p, 2).substr(0, 32);
  KLGR(c.section, 32);
  M_LOADBEAMLINE(p);
  const int section = section_of_name(used_part(c.section.view()));
  if (section > 0) load_section(p, section);
}

// The null entry is the edition-dependent "-mefi" line, which help fills in.
constexpr const char* HELP_LINES[] = {
    " -vacc <nr>",
    " -getVACC",
    nullptr,  // the edition's "-mefi" line
    " -getMEFI",
    " -dvm <parameter>",
    " -executechanges <Option>",
    " -alleslesen",
    " -Strahlweg <name>",
    " -sd ((-db) SD-parameter)",
    " -prepramp <vacc> <e> <f> <i>",
    " -readramp <iEvent> <iDelay> <ramptype> <devicename>",
    " -readsync <startelement> <endelement> <event> <delay> <group>",
    " -coc",
    " -gerade",
    " -bump <bei> <Ort(1)/Winkel(2)> <St1> <St2> <St3> <St4> <Ort> <Winkel>",
    " -Quad_Gerade",
    " -fokus <Quad1> <Quad2> <1(T1) / 2(T2)> <x*x> <y*y>",
    " -prepramp  vacc e f i",
    " -readramp  iEvent iDelay ramptype devicename",
    " -qmat QH QV Quad kl0 dkl/dQH dkl/dQv",
    " -emc Energie Masse Ladung [Stripper]",
    " -x (Ende!)",
};

// Prints the help lines in table order, putting the edition's "-mefi" usage in place of the null
// entry.
void help(Program& p) {
  for (const char* line : HELP_LINES) {
    if (line != nullptr) {
      console_line(p, line);
    } else {
      console_line(p, p.SETTINGS_VARIABLES.xversion == 2 ? " -mefi <vacc> <e> <f> <i> <gantry>      (zuerst -vacc)"
                                                          : " -mefi <vacc> <e> <f> <i> <ext_time>      (zuerst -vacc)");
    }
  }
}

// One console option: its uppercase keyword and the handler that runs it.
struct Option {
  const char* keyword;
  void (*run)(Program&);
};

// QOXEXP runs the first exact match in this list; "-X" is handled in QOXEXP and has no entry here.
const Option OPTIONS[] = {
    {"-VACC", vacc},
    {"-MEFI", mefi},
    {"-GETVACC", get_vacc},
    {"-GETMEFI", get_mefi},
    {"-DVM", dvm},
    {"-EXECUTECHANGES", execute_changes},
    {"-ALLESLESEN", [](Program& q) {
       // Reads all device values; M_GETVALUE then sets the line to "-getMEFI" and runs it through
       // QOXEXP.
       console_line(q, " -alleslesen");
       M_GETVALUE(q);
     }},
    {"-STRAHLWEG", beam_path},
    {"-SETPC", set_pc},
    {"-SD", set_data},
    {"-PREPRAMP", prepare_ramp},
    {"-READRAMP", read_ramp},
    {"-READSYNC", read_sync},
    {"-COC", [](Program& q) { console_line(q, " -coc"); }},
    {"-GERADE", [](Program& q) { console_line(q, " -gerade"); }},
    {"-BUMP", console_bump},
    {"-FOKUS", console_fokus},
    {"-QMAT", console_qmat},
    {"-EMC", console_emc},
    {"?", help},
};

}  // namespace

// Returns word k without the blanks that raw_word keeps.
std::string_view console_word(const Program& p, int k) { return used_part(raw_word(p, k)); }

void console_line(Program& p, std::string_view text) { p.units.write(COMMAND_WINDOW_UNIT, "(A)", {text}); }

// Uses the installed command callback when there is one. Without it, a message is shown and the
// result is −1.
int run_command_text(Program& p, std::string_view text) {
  if (p.OPERATOR_STATE.TARVO_CALL) return p.OPERATOR_STATE.TARVO_CALL(p, 1, text);
  show_message(p, TEXT_NO_COMMAND_RUNNER, {text}, 0);
  return -1;
}

// The count shown is needed − 1, because the first word is the option itself.
bool console_has_words(Program& p, int needed) {
  if (console(p).word_count >= needed) return true;
  show_message(p, TEXT_CONSOLE_TOO_FEW_WORDS, {used_part(console(p).option.view()), needed - 1}, 1);
  return false;
}

// An empty word is passed to console_has_words, so a missing word shows the too-few-words message
// rather than the not-a-number one.
bool console_integer(Program& p, int k, std::int32_t& value) {
  const std::string_view word = raw_word(p, k);
  if (!word.empty() && IREAD(word, value) == 0) return true;
  if (word.empty()) return console_has_words(p, k);
  show_message(p, TEXT_CONSOLE_NOT_A_NUMBER, {used_part(word)}, 1);
  return false;
}

// A real word is read as a typed value is: a decimal comma is the decimal point, and a word that is
// not one whole number ("0,5,1", "1.5x") is refused.
bool console_double(Program& p, int k, double& value) {
  const std::string_view word = raw_word(p, k);
  if (!word.empty() && read_typed_number(word, value)) return true;
  if (word.empty()) return console_has_words(p, k);
  show_message(p, TEXT_CONSOLE_NOT_A_NUMBER, {used_part(word)}, 1);
  return false;
}

// A line starting with '!' returns 0 without being split. "-X" returns 2. Every other line returns
// 0, whether an option ran or the option was unknown.
int QOXEXP(Program& p) {
  if (p.INPUT_LINE.view().front() == '!') return 0;
  split_line(p);
  const std::string_view option = used_part(console(p).option.view());
  if (option == "-X") return 2;
  for (const Option& o : OPTIONS) {
    if (option != o.keyword) continue;
    o.run(p);
    return 0;
  }
  // An unknown option is only reported; the return value is the same as for a known one.
  out(p, "(3A)", {std::string_view(" +++ "), option, std::string_view(" ist kein Qox!")});
  return 0;
}

}  // namespace tarvo
