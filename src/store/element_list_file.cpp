// INELE: element blocks of the card file. The file named by file slot 10 is opened once, by the
// first call that finds it, on a stream of the reader's own, so that the other users of the slot
// (the import and the help-index builder reuse and close it) neither close nor move it. Each
// element line is read into a fresh record; a line whose number fields do not read as numbers is
// reported and stores nothing.
#include "store/element_list_file.h"

#include <array>
#include <string>
#include <string_view>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int CARD_COLUMNS = 80;
constexpr long HEADER_SEARCH_LIMIT = 1000000;
constexpr int TEXT_CARD_READ_ERROR = 33;

constexpr std::string_view HEADER = "NR  LABEL";   // columns 4 to 12
constexpr std::string_view END_LINE = "HIER ENDET";  // columns 4 to 13

// The fields of one element line as read, before they are stored.
struct CardElement {
  std::int32_t type = 0;
  std::int32_t subtype = 0;
  std::int32_t coupling = 0;
  std::array<double, 4> params{};  // parameters 4, 5, 6, 7
  FixedText<16> label;
  FixedText<16> block_label;  // references named by label: the called block
};

// The next line of the card file, cut or blank-filled to 80 columns; false at the end.
bool next_line(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line.resize(CARD_COLUMNS, ' ');
  return true;
}

bool open_card_file(Program& p, CardReaderState& c) {
  if (c.opened) return true;
  const std::string name = p.FILE_SLOT_TABLE.slot[SLOT_INPUT_FILE].name.trimmed();
  if (p.FILE_SLOT_TABLE.slot[SLOT_INPUT_FILE].name.is_blank()) return false;
  auto file = std::make_unique<std::ifstream>(name, std::ios::binary);
  if (!file->is_open()) return false;
  c.file = std::move(file);
  c.opened = true;
  return true;
}

// Reads the fields of the line's kind (its type decides it). Returns the read status.
int read_element(std::string_view line, CardElement& e) {
  using fio::read_internal;
  int status = read_internal(line, "(BN,18X,I3)", {&e.type});
  if (status != fio::IOSTAT_OK) return status;
  e.label = line.substr(7, 8);
  double* q = e.params.data();
  switch (e.type) {
    case 9: case 10:  // matrix kind: parameters 5, 4, 6, 7
      return read_internal(line, "(BN,29X,F10.7,2X,F11.5,3X,F8.2,2X,F10.7)", {&q[1], &q[0], &q[2], &q[3]});
    case 13: case 31:  // block kind
      return read_internal(line, "(BN,21X,I3)", {&e.subtype});
    case 14: {  // reference: the called block by number (subtype) or by label
      std::int32_t by_label = 0;
      status = read_internal(line, "(BN,33X,I4)", {&by_label});
      if (status != fio::IOSTAT_OK) return status;
      if (by_label == 0) return read_internal(line, "(BN,21X,I3)", {&e.subtype});
      e.block_label = line.substr(22, 8);
      e.subtype = 0;
      return fio::IOSTAT_OK;
    }
    default:
      return read_internal(line, "(BN,15X,I3,3X,I3,F12.4,F17.10,F9.2,F8.2)",
                           {&e.coupling, &e.subtype, &q[0], &q[1], &q[2], &q[3]});
  }
}

void store_element(Program& p, int k, const CardElement& e) {
  ElementTable& t = p.ELEMENT_TABLE;
  t.clear_element(k);
  t.type(k) = e.type;
  t.subtype(k) = e.subtype;
  t.coupling(k) = e.coupling;
  t.link(k) = 0;
  t.label(k) = e.label;
  t.second_text(k) = e.block_label;
  t.param(k, 4) = e.params[0];
  t.param(k, 5) = e.params[1];
  t.param(k, 6) = e.params[2];
  t.param(k, 7) = e.params[3];
}

}  // namespace

int INELE(Program& p, int after) {
  CardReaderState& c = p.LISTING_STATE.card_reader;
  if (!open_card_file(p, c)) return after;
  std::ifstream& in = *c.file;
  std::string line;

  bool found = false;
  for (long n = 0; n < HEADER_SEARCH_LIMIT && next_line(in, line); ++n) {
    if (std::string_view(line).substr(3, HEADER.size()) == HEADER) {
      found = true;
      break;
    }
  }
  if (!found || after >= MAX_ELEMENTS) return after;

  int k = after + 1;
  while (next_line(in, line)) {
    if (line[0] == '*' || line[0] == '!') continue;
    if (std::string_view(line).substr(3, END_LINE.size()) == END_LINE) break;
    CardElement e;
    if (read_element(line, e) != fio::IOSTAT_OK) {
      ERRMESS(p, TEXT_CARD_READ_ERROR);
      continue;
    }
    store_element(p, k, e);
    if (++k > MAX_ELEMENTS) break;
  }
  return k - 1;
}

}  // namespace tarvo
