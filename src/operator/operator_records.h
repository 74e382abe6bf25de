// OPERATOR_STATE: what the online operator tools keep for the whole run: the saved fields of the
// expert console, the gantry menu count of the beam-line identifier reading, the code of the
// beam-line section loaded last, and the hook by which the tools run command texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int CONSOLE_MAX_WORDS = 64;

// The saved fields of the expert console (zero at start, kept from line to line).
struct ConsoleState {
  std::int32_t word_count = 0;                                  // words of the last line, 0..64
  std::array<std::int32_t, CONSOLE_MAX_WORDS + 1> word_starts{};  // 1-based start columns; [count] = used length + 1
  FixedText<32> option;                                         // word 1, upper case
  std::int32_t work_vacc = 0;        // virtual accelerator typed to "-vacc"/"-mefi"
  std::int32_t pc_id = 0;            // "-setPC"
  std::int32_t dvm_id = 0;
  std::int32_t extraction_time = 0;  // "-mefi" outside the second edition
  std::int32_t commit_option = 0;    // "-executechanges"
  std::int32_t sync_start = 0, sync_end = 0, sync_group = 0;  // "-readsync"
  FixedText<32> parameter;           // "-dvm", "-sd"
  FixedText<32> ramp_type;           // "-readramp"
  FixedText<32> device;              // "-readramp"
  FixedText<32> section;             // "-Strahlweg"
  double energy = 0.0;               // MeV/u, read back by "-mefi" and "-getMEFI"
  double focus = 0.0;                // mm
  double intensity = 0.0;
  double fourth = 0.0;               // gantry angle (degrees, edition 2) or extraction time
  double last_value = 0.0;           // the value read last
  // "-emc"
  double emc_energy = 0.0, emc_mass = 0.0, emc_charge = 0.0;
  // "-qmat"
  double qh = 0.0, qv = 0.0, kl = 0.0, dkl_dqh = 0.0, dkl_dqv = 0.0;
  std::int32_t qmat_element = 0;
  std::array<FixedText<14>, 5> qmat_names;  // receive Qh, Qv, k·l, dkl/dQh, dkl/dQv
  // "-fokus"
  std::int32_t fokus_first = 0, fokus_second = 0, fokus_grid = 0;
  double fokus_xx = 0.0, fokus_yy = 0.0;  // targets: squared beam sizes (mm²)
  // "-bump"
  double bump_element = 0.0, bump_kind = 0.0, bump_position = 0.0, bump_angle = 0.0;
  std::array<std::int32_t, 4> bump_steerers{};
};

struct OperatorState {
  ConsoleState console;
  std::int32_t GANTRY_MENU_COUNT = 0;  // entries of the gantry menu the identifier reading inserted
  // Code of the beam-line section loaded last: four zero bytes at start, "OOOO" after an identifier
  // reading, the section's code after a section action.
  std::array<char, 4> SECTION_CODE{};
  // Runs a command text of the command language at a new macro level (the session's TARVO_CALL);
  // installed at start-up.
  std::function<int(Program&, int mode, std::string_view text)> TARVO_CALL;
};

}  // namespace tarvo
