// SYSTEM_LIBRARY_DIRECTORY: the directory of the system library file and the current system; the
// title of the current system; the design values kept beside them; and the saved state of the
// system selection. Slot k (1..100) of the directory owns data sets 20k + 82 (the stored system
// record) to 20k + 101 (its stored procedures and quadrupole settings); data set 101 is the
// directory itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int LIBRARY_SLOTS = 100;
inline constexpr int DIRECTORY_SET = 101;    // data set of the directory
inline constexpr int DIRECTORY_WORDS = 102;  // 100 names, SLOT_COUNT, STORED_NAME
inline constexpr int SYSTEM_HEADER_WORDS = 36;
inline constexpr std::string_view FREE_SLOT = "ENDE";

// First data set (the stored system record) of directory slot k.
constexpr int system_set(int slot) { return 20 * slot + 82; }

struct SystemLibraryDirectory {
  FixedText<4> CURRENT_SYSTEM;                  // name of the system in use (blank before one is chosen)
  std::int32_t CURRENT_SET = 0;                 // its first data set, 20 × slot + 82; 0 before one is chosen
  OneBased<FixedText<4>, LIBRARY_SLOTS> SYSTEM_NAMES;  // slot names; "ENDE" marks a free slot
  std::int32_t SLOT_COUNT = LIBRARY_SLOTS;      // slots every search runs over; the first selection makes it 100
  FixedText<4> STORED_NAME{"TEST"};            // system last selected or saved; goes to disk with the names
  std::int32_t CURRENT_SLOT = 0;                // slot (1..100) of the system in use; SAVE writes the name there
  bool DIRECTORY_UNREAD = true;                 // the next start-up selection reads data set 101 first
  // Name the next selection, NJOB or SCRA works on; four zero bytes at start, which no stored name
  // equals, so that a start-up with no system to select asks about it.
  FixedText<4> JOB_NAME{std::string_view("\0\0\0\0", 4)};
  // The 36 control words of the stored system header as the last load or store left them: the
  // words that no named field of CALC_CONTROL holds travel through here unchanged.
  std::array<std::uint32_t, SYSTEM_HEADER_WORDS> stored_header{};

  SystemLibraryDirectory() { SYSTEM_NAMES.fill(FixedText<4>(FREE_SLOT)); }
};

// SYSTEM_TITLE: the title of the current system (TITLE_WORDS, 20 words of 4 characters: words 1..18
// the title as shown, word 19 never shown, word 20 the name of the system in use) and the comment of
// the current run.
struct SystemTitle {
  FixedText<80> title;        // TITLE_WORDS as one text
  FixedText<72> RUN_COMMENT;  // comment of the current run (commands TEXT and FINI); the job text
  // Word w (1..20) of the title.
  std::string_view word(int w) const { return title.view().substr(static_cast<std::size_t>(4 * (w - 1)), 4); }
  void set_word(int w, std::string_view text) {
    assign_text(title.data() + 4 * (w - 1), 4, text);
  }
};

// The design particle kept beside the directory: set when a system is loaded and by the example
// systems.
struct DesignValues {
  double mass_number = 0.0;     // design mass number in u
  double charge_state = 0.0;    // design charge state
  double kinetic_energy = 0.0;  // design kinetic energy per u in MeV/u
  double velocity = 0.0;        // design velocity in percent of c
};

// Saved state of the system selection (SMALTA and SMALTA_SKIP share it).
struct SelectionState {
  FixedText<4> ENTRY_TAG;    // "SMAL" or "SKIP": the entry of the last call
  FixedText<4> LAST_ASKED;   // the name last asked about; blank after the start-up read and a job end
  FixedText<8> VERSION_TEXT; // program version of the loaded record as text
  FixedText<67> DATE_LINE;   // when and by which version the loaded record was saved
};

}  // namespace tarvo
