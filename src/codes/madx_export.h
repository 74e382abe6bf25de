// The MAD-X exports: the dispatcher of the three kinds, the twiss table of the current line and the
// sequence file (strength variables, device definitions, block and reference lines, the beam line)
// in its two variants. Every section names the elements through one name map per export, made of
// valid MAD-X names that no two elements share.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;
struct ElementView;

// Mode 1 twiss table, 2 sequence file (variant 1), 3 sequence file (variant 2); any other mode
// shows its message and writes nothing.
void MADXPORT(Program& p, int unit, int mode);
// The twiss table of the current line (its later-build and earlier-build layouts).
void TWISSEXPORT(Program& p, int unit);
// The whole sequence file; variant 1 gives dipoles their pole faces as E1/E2 of a derived bend,
// variant 2 as separate edge devices.
void SEQEXPORT(Program& p, int unit, int variant);

// The name of the device a dipole of variant 1 gets for its backward passes through a mirrored
// block (its pole faces change places), appended to the dipole's name.
inline constexpr const char MADX_REVERSED_SUFFIX[] = "_REV";
// The name of the device an element gets for the passes of a reversed call (coupling code −1),
// where its strength changes sign, appended to the element's name.
inline constexpr const char MADX_NEGATED_SUFFIX[] = "_NEG";

// One export of the sequence file and its name map.
struct SequenceExport {
  Program& p;
  int unit = 0;
  int variant = 1;
  std::vector<std::string> name;  // MAD-X name of element n (index n), empty for unnamed ones
  std::string line;               // the record in hand, written when it ends or before it grows
                                  // past what MAD-X reads in one line
  bool dry_run = false;           // the walks only collect the blocks that references call
  bool mirrored_blocks = false;   // the line holds a mirrored block (pass count −1)
  std::set<int> called_blocks;    // block starts that a written reference names
  std::set<int> defined_blocks;   // block starts whose line is written
  std::set<int> negated;          // elements passed in a reversed call whose device changes there

  SequenceExport(Program& program, int u, int v);
  void put(std::string_view text);      // appends to the record in hand
  void list_item(std::string_view item, bool& first_name);  // "," and item, wrapped after a comma
  void end_line();                      // writes the record in hand
  void comment(std::string_view text);  // a "!" line of its own
};

// The MAD-X names of elements 1 to the element count: labels made valid (letters, digits, "_",
// "."; a letter first; at most 47 characters) and made unique without regard to case among each
// other, the names a dipole adds, "BEAMLINE" and the words of MAD-X. `renames` receives one
// "old -> new" text per name that differs from the element's identifier.
std::vector<std::string> madx_names(Program& p, std::vector<std::string>& renames);

// Fills the view of element n; a failure shows "Error: on <writer>()..." and gives false.
bool madx_fetch(Program& p, int n, ElementView& v, std::string_view writer);
// True when the element gets a device definition (and a place in the line lists).
bool madx_has_device(const ElementView& v);
// True when the element's device changes in a reversed call, where parameter 5 changes sign: a
// quadrupole of type 3, a thin quadrupole, a multipole.
bool madx_device_turns(const ElementView& v);
// Element j that reference n calls (as the engine's walk follows it), when the file can name it:
// a block start or an element with a device; 0 otherwise. A block it calls is noted in
// `called_blocks`.
int madx_reference_target(SequenceExport& x, int n);
// Fills `negated` with the elements that a reversed call passes and whose device turns.
void collect_negated_devices(SequenceExport& x);
// True when a block or reference of the line calls itself, directly or through others, or opens a
// chain deeper than 16 levels: MAD-X cannot expand such a line. The first such element is
// reported (message 2100).
bool madx_chain_refused(Program& p);
// Whether dipole n is written as a drift (no angle or no length), and whether it has the derived
// device MADX_REVERSED_SUFFIX for its backward passes (variant 1, pole faces that differ, a line
// with mirrored blocks).
bool madx_dipole_is_drift(const Program& p, int n);
bool madx_dipole_reversed(const SequenceExport& x, int n);
// Lines for the blocks that written references call and that have no line yet (blocks of the main
// line, blocks nested in tool-box blocks), until every name used in a line is defined.
void write_called_block_lines(SequenceExport& x);

void SEQEXPORT_WRITE_MAGNET_STRENGTHS(SequenceExport& x);
void SEQEXPORT_WRITE_DEVICE_DEFINITIONS(SequenceExport& x);
void SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS(SequenceExport& x);
void SEQEXPORT_WRITE_REFERENCE_DEFINITIONS(SequenceExport& x);
void SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(SequenceExport& x, int first, int last, int repeat, bool& first_name);
void SEQEXPORT_WRITE_BEAMLINE(SequenceExport& x, int first, int last, int repeat, bool& first_name);

}  // namespace tarvo
