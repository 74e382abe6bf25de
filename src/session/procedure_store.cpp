// The stored procedures: listing, packing for the system library, unpacking, and the editor of
// recorded values.
#include "session/procedure_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "interp/text_readers.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int FIRST_PROCEDURE_KEYWORD = 180;
constexpr int WORK_LIST_START = 3;  // RESULT_BUFFER words 1 and 2 hold the tag

bool is_loop_command(int c) { return c == 78 || c == 79 || c == 96; }  // IELE, ISOL, IVAR

int values_of(ArgCountTable arg_count, int c) { return c >= 1 && c <= 180 ? std::abs(arg_count[c - 1]) : 0; }

// The tag of the record buffer: two blanks, the command number in two digits, four blanks.
void set_tag(Program& p, int command) {
  std::string tag(2, ' ');
  tag += std::to_string(command);
  tag += "    ";
  p.RESULT_BUFFER.set_tag(tag);
}

std::int32_t word(const Program& p, int w) { return p.RESULT_BUFFER.word_int(WORK_LIST_START + w - 1); }
void put_word(Program& p, int w, std::int32_t value) {
  p.RESULT_BUFFER.set_word(WORK_LIST_START + w - 1, static_cast<std::uint32_t>(value));
}

std::string capitals(std::string_view name) {
  std::string n(name.substr(0, std::min<std::size_t>(name.size(), 4)));
  n.resize(4, ' ');
  KLGR(n.data(), 4);
  return n;
}

// Number of the first entry word of row `proc` that holds 0 (the end mark); 12 when there is none.
int end_mark(const Program& p, int proc) {
  const auto& row = p.PROCEDURE_STORE.PROC_TABLE[proc];
  int w = 2;
  while (w <= PROCEDURE_ROW_WORDS && row[w] != 0) ++w;
  return w;
}

void entry_line(Program& p, int proc) {
  const auto& row = p.PROCEDURE_STORE.PROC_TABLE[proc];
  const CommandRecord& r = current_command_record(p);
  std::string line(1, ' ');
  line += procedure_name(p, proc);
  line += ": -";
  for (int w = 2; w <= PROCEDURE_ROW_WORDS && row[w] != 0; ++w) {
    const int e = row[w];
    std::string item;
    if (e > 0 && e <= 180) {
      item = std::string(r.CMD_KEYWORDS[e].view().substr(0, 4));
    } else if (e < 0 && -e <= PROCEDURE_COUNT) {
      item = procedure_name(p, -e);
    }
    item.resize(4, ' ');
    line += item + "-";
  }
  p.LINE_BUFFER.set_line(1, line);
  ZEISIG(p, 1, 0);
}

void value_lines(Program& p, int proc) {
  const ProcedureStore& s = p.PROCEDURE_STORE;
  const int n = s.PROC_VALUE_COUNT[proc];
  if (n <= 0) return;
  bool all_zero = true;
  std::vector<fio::OutItem> items;
  for (int v = 1; v <= n; ++v) {
    all_zero = all_zero && s.PROC_VALUES[proc][v] == 0.0;
    items.emplace_back(s.PROC_VALUES[proc][v]);
  }
  if (all_zero) {
    show_message(p, 108, {}, 0);
    return;
  }
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, "(1X,6F11.6)", items, &written, &p.units.format_cache());
  ZEISIG(p, written, 0);
}

// Finds the first of procedures 1..last whose name equals `name` (capitals); 0 when none.
int find_procedure(const Program& p, const std::string& name, int last) {
  for (int i = 1; i <= last; ++i) {
    // An empty slot holds no name: a blank name (a number typed for it) matches nothing.
    if (p.PROCEDURE_STORE.PROC_TABLE[i][1] == 0) continue;
    if (procedure_name(p, i) == name) return i;
  }
  return 0;
}

}  // namespace

std::string procedure_name(const Program& p, int proc) {
  const std::int32_t w = p.PROCEDURE_STORE.PROC_TABLE[proc][1];
  std::string name(4, ' ');
  std::memcpy(name.data(), &w, 4);
  for (char& c : name) {
    if (c == '\0') c = ' ';
  }
  return name;
}

void set_procedure_name(Program& p, int proc, std::string_view name) {
  std::string n(name.substr(0, std::min<std::size_t>(name.size(), 4)));
  n.resize(4, ' ');
  std::int32_t w = 0;
  std::memcpy(&w, n.data(), 4);
  p.PROCEDURE_STORE.PROC_TABLE[proc][1] = w;
}

int procedure_loop_position(const Program& p, int proc, ArgCountTable arg_count) {
  const auto& row = p.PROCEDURE_STORE.PROC_TABLE[proc];
  int s = 0;
  for (int w = 2; w <= PROCEDURE_ROW_WORDS && row[w] != 0; ++w) {
    const int c = row[w];
    if (c < 0) continue;
    s += values_of(arg_count, c);
    if (is_loop_command(c)) return s;
  }
  return 0;
}

void LISP(Program& p, std::string_view name) {
  set_tag(p, 42);
  const std::string wanted = capitals(name);
  const int count = std::clamp(p.STATUS_FLAGS.PROC_COUNT, 0, PROCEDURE_COUNT);
  if (wanted == "ALLE") {
    for (int i = 1; i <= count; ++i) {
      if (p.PROCEDURE_STORE.PROC_TABLE[i][2] != 0) entry_line(p, i);
    }
    return;
  }
  const int i = find_procedure(p, wanted, count);
  if (i == 0) {
    show_message(p, 107, {}, 0);
    return;
  }
  if (p.PROCEDURE_STORE.PROC_TABLE[i][2] == 0) return;
  entry_line(p, i);
  value_lines(p, i);
}

int SAVP(Program& p) {
  set_tag(p, 44);
  const ProcedureStore& s = p.PROCEDURE_STORE;
  const int n = std::clamp(p.STATUS_FLAGS.PROC_COUNT, 0, PROCEDURE_COUNT);
  if (n == 0) return 0;
  int w = 2;
  put_word(p, w, n);
  for (int i = 1; i <= n; ++i) {
    const int m = std::min(end_mark(p, i), PROCEDURE_ROW_WORDS);
    put_word(p, ++w, m);
    for (int k = 1; k <= m; ++k) put_word(p, ++w, k == m ? 0 : s.PROC_TABLE[i][k]);
    put_word(p, ++w, s.PROC_VALUE_COUNT[i]);
  }
  const int t = w - 1;
  put_word(p, 1, t);
  int v = 0;
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= s.PROC_VALUE_COUNT[i]; ++k) {
      const float value = static_cast<float>(s.PROC_VALUES[i][k]);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &value, 4);
      p.RESULT_BUFFER.set_word(WORK_LIST_START + t + 2 + v, bits);
      ++v;
    }
  }
  put_word(p, t + 2, v);
  return t + 2 + v;
}

namespace {

// One procedure of a set as it lies in the work list.
struct PackedProcedure {
  int row_start = 0;  // work-list word of row word 1
  int row_words = 0;  // m
  int value_count = 0;
};

// Checks the set's layout; false for anything that would read past the set or the tables.
bool parse_set(const Program& p, int length, std::vector<PackedProcedure>& procs, int& value_words) {
  if (length < 2 || length > RESULT_BUFFER_WORDS - WORK_LIST_START) return false;
  const int t = word(p, 1);
  const int n = word(p, 2);
  if (n < 0 || n > PROCEDURE_COUNT || t < 1 || t + 2 > length) return false;
  int w = 3;
  int total = 0;
  for (int i = 1; i <= n; ++i) {
    if (w > t + 1) return false;
    const int m = word(p, w);
    if (m < 2 || m > PROCEDURE_ROW_WORDS || w + m + 1 > t + 1) return false;
    for (int k = 2; k <= m; ++k) {
      const int e = word(p, w + k);
      const bool last = k == m;
      if (last ? e != 0 : (e == 0 || e < -PROCEDURE_COUNT || e > 180)) return false;
    }
    const int count = word(p, w + m + 1);
    if (count < 0 || count > PROCEDURE_VALUES) return false;
    procs.push_back({w + 1, m, count});
    total += count;
    w += m + 2;
  }
  if (w != t + 2) return false;
  value_words = word(p, t + 2);
  return value_words == total && t + 2 + value_words <= length;
}

}  // namespace

int LESP(Program& p, int length, ArgCountTable arg_count) {
  set_tag(p, 45);
  std::vector<PackedProcedure> procs;
  int value_words = 0;
  if (!parse_set(p, length, procs, value_words)) return 5;
  ProcedureStore& s = p.PROCEDURE_STORE;
  const int n = static_cast<int>(procs.size());
  p.STATUS_FLAGS.PROC_COUNT = n;
  protocol_formatted(p, "('+',16X,I6)", {n});
  CommandRecord& r = current_command_record(p);
  // The names leave keyword slots 181..180 + n first, so that procedure i comes back as keyword 180 + i.
  for (int i = 1; i <= n; ++i) {
    const Keyword old = r.CMD_KEYWORDS[FIRST_PROCEDURE_KEYWORD + i];
    if (!old.is_blank()) GETANW_DELKEY(p, old.view());
  }
  for (int i = 1; i <= n; ++i) {
    const PackedProcedure& packed = procs[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= packed.row_words; ++k) s.PROC_TABLE[i][k] = word(p, packed.row_start + k - 1);
    s.PROC_VALUE_COUNT[i] = packed.value_count;
    const int slot = GETANW_ADDKEY(p, procedure_name(p, i));
    if (slot != FIRST_PROCEDURE_KEYWORD + i) {
      // The name is taken already (by a command, or twice in the set): the procedure keeps its slot
      // under a keyword that no typed word can match.
      if (slot > 0) GETANW_DELKEY(p, procedure_name(p, i));
      GETANW_ADDKEY(p, " #P" + std::to_string(i));
    }
  }
  if (value_words == 0) return 0;
  int v = WORK_LIST_START + word(p, 1) + 2;  // buffer word of the first value
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= s.PROC_VALUE_COUNT[i]; ++k) s.PROC_VALUES[i][k] = static_cast<double>(p.RESULT_BUFFER.word_float(v++));
    // Entries recorded without arguments kept only their first value of 0.0 in the library.
    int position = 1;
    for (int w = 2; w <= PROCEDURE_ROW_WORDS && s.PROC_TABLE[i][w] != 0; ++w) {
      const int c = s.PROC_TABLE[i][w];
      const int count = c > 0 ? values_of(arg_count, c) : 0;
      s.PROC_ASK[i][w] = count > 0 && position <= s.PROC_VALUE_COUNT[i] && s.PROC_VALUES[i][position] == 0.0;
      position += count;
    }
    s.PROC_LOOP_POS[i] = procedure_loop_position(p, i, arg_count);
  }
  for (int i = n + 1; i <= PROCEDURE_COUNT; ++i) {
    const Keyword old = r.CMD_KEYWORDS[FIRST_PROCEDURE_KEYWORD + i];
    if (!old.is_blank()) GETANW_DELKEY(p, old.view());
    set_procedure_name(p, i, "ENDE");
    s.PROC_TABLE[i][2] = 0;
  }
  return 0;
}

void KPRO_RESET(Program& p) { p.PROCEDURE_STORE.kpro_phase = 1; }

int KPRO(Program& p, std::string_view name, int index, ArgCountTable arg_count) {
  ProcedureStore& s = p.PROCEDURE_STORE;
  ArgRecord& a = p.ARG_RECORD;
  if (s.kpro_phase == 2) {
    const int i = s.kpro_procedure;
    for (int k = 1; k <= a.ARG_GIVEN_COUNT && k <= ARG_SLOTS; ++k) {
      const int position = s.kpro_first_value + k - 1;
      if (position >= 1 && position <= PROCEDURE_VALUES) s.PROC_VALUES[i][position] = a.ARG_VALUE[k];
    }
    // Values given now: the entry no longer asks for its arguments at replay.
    if (a.ARG_GIVEN_COUNT > 0) s.PROC_ASK[i][s.kpro_entry] = false;
    GETANW_SEEK(p, a.command);
    s.kpro_phase = 1;
    return a.ARG_GIVEN_COUNT + 1;
  }
  const std::string wanted = capitals(name);
  if (index < 1 || index > PROCEDURE_ROW_WORDS - 1) return 0;
  const int i = find_procedure(p, wanted, PROCEDURE_COUNT);
  if (i == 0) {
    show_message(p, 107, {}, 0);
    return 1;
  }
  // The entry must lie before the end mark, so that no stale word behind it is taken.
  if (end_mark(p, i) <= index + 1) return 0;
  const int c = s.PROC_TABLE[i][index + 1];
  if (c <= 0) return 0;
  const int n = values_of(arg_count, c);
  a.ARG_PRESET_COUNT = n;
  if (n == 0) return 0;
  int f = 1;
  for (int w = 2; w <= index; ++w) {
    if (s.PROC_TABLE[i][w] > 0) f += values_of(arg_count, s.PROC_TABLE[i][w]);
  }
  if (f + n - 1 > PROCEDURE_VALUES) return 0;
  for (int k = 1; k <= n; ++k) a.ARG_VALUE[k] = s.PROC_VALUES[i][f + k - 1];
  GETANW_SEEK(p, c);
  s.kpro_phase = 2;
  s.kpro_procedure = i;
  s.kpro_first_value = f;
  s.kpro_entry = index + 1;
  return 1;
}

}  // namespace tarvo
