// ENGINE_RUN_STATE: the saved state of the matrix engine that lives for the whole program and
// survives between calls, so that a stopped run continues exactly where it stopped. The descriptions
// of the engine name its fields differently; each field below has one name, and its
// comment says what it holds (other names it goes by in brackets where that helps a reader).
#pragma once

#include <array>
#include <cstdint>

#include "interp/run_flags.h"
#include "model/element_aux.h"
#include "optics/beam_state.h"
#include "optics/calc_control.h"
#include "optics/recent_values.h"
#include "optics/transfer_matrices.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int RUN_LIMIT_NONE = 1000000000;  // run limit of a run that does not stop
inline constexpr int MISALIGNMENT_LEVELS = 10;

// Where a call of MATRIX, MATRIX_RUN or MATRIX_TRACK goes on (RESUME_STATE).
enum ResumeState : std::int32_t {
  RESUME_NEW_RUN = 0,        // no run in progress: the next call starts a new run
  RESUME_AT_LOOP_HEAD = 1,   // stopped after an element: continue with the next element
  RESUME_IN_SLICE = -1,      // stopped after the beam transport of a slice: continue with its recording
};

// Results of the run entries. Callers test for 0.
enum EngineStatus : int {
  ENGINE_DONE = 0,            // the run ended, or stopped resumably at the run limit
  ENGINE_REFUSED = 1,         // no run: the beam or the line cannot be computed (an error line says why)
  ENGINE_STOPPED = 2,         // emergency stop: a multipole kick drove a slope above 10 or to NaN; results partial
  ENGINE_PARTICLE_LOST = 3,   // the tracked particle was stopped by a slit or left the tracking limits
};

// A misaligned stretch opened by a misalignment element (MISALIGNMENT_REGIONS).
struct MisalignedStretch {
  double length = 0.0;          // path length accumulated inside the stretch, mm
  std::int32_t last_element = 0;        // the stretch closes after this element
  std::int32_t misalignment_element = 0;  // the type-19/20 element that opened it
};

// The state of a quadrupole or dipole that is cut into pieces between its attached multipoles
// (SLICING_STATE). The piece length (or angle) lives here, never in the element table.
struct PieceState {
  std::int32_t counter = 0;      // 0 no magnet is cut; k while piece k is computed
  std::int32_t count = 0;        // number of pieces n = max(subtype, 2)
  std::int32_t element = 0;      // the magnet being cut
  std::int32_t saved_step = 0;   // step in force before the cutting began
  std::int32_t slices_per_piece = 1;  // 6 with space charge or in request mode 3, else 1
  double piece_value = 0.0;      // parameter 4 of one piece: length in mm or bend angle in degrees
  double field_ratio = 1.0;      // dipole: field ratio of the whole magnet, taken on its first piece
  bool hide_before = false;      // dipole: the element before it counts as no pole face on this piece
  bool hide_after = false;       // dipole: the element after it counts as no pole face on this piece
};

// Entrance state of the exact dipole trajectory, left by a pole face for the dipole behind it.
struct DipoleEntrance {
  std::int32_t for_dipole = 0;   // the dipole it was prepared for; 0 = none (cleared after use)
  double offset = 0.0;           // X: offset of the ray along the entrance face, mm
  double slope = 0.0;            // t0 = s·x' in the positive-bend frame
  double cos_alpha = 1.0, sin_alpha = 0.0;  // cos and sin of θ0 = arctan t0
  double sin_face = 0.0, cos_face = 1.0;    // sin and cos of the entrance face angle ψ1
  double path = 0.0;             // z0: the ray's l at the entrance face, mm
  double kick = 0.0;             // the face's edge focusing of the other plane (slope across the ray per mm)
  double kick_slope = 0.0;       // its derivative by the crossing angle (positive-bend frame), per mm and rad
};

// Exit results of the exact dipole trajectory, left by the dipole for an exit pole face.
struct DipoleExit {
  std::int32_t from_dipole = 0;  // the dipole that computed them; 0 = none (cleared after use)
  double offset = 0.0;           // Xe: offset in the reference exit plane, mm (positive-bend frame)
  double slope = 0.0;            // t1 = tan θ1
  double angle = 0.0;            // θ1, the ray's exit angle against the reference direction, rad
  double face_path = 0.0;        // Z1: straight path from the exit face to the reference exit plane, mm
  double path = 0.0;             // the ray's l at the exit face, mm
  double face_offset = 0.0;      // H: the crossing point's distance from the reference exit point along the face, mm
  double sin_angle = 0.0;        // sin θ1
  double sin_face = 0.0, cos_face = 1.0;  // sin and cos of the exit face angle ψ2 (positive-bend frame)
};

// The ends of an exact dipole's map where the ray crosses the dipole's own square faces: the common
// step puts `entry` before the first slice and `exit` after the last while `pending` is set.
struct ExactDipoleEnds {
  bool pending = false;          // set by the dipole handler for its visit; cleared with the last slice
  Matrix6 entry = Matrix6::identity();  // entrance end (the identity where a pole face element stands)
  Matrix6 exit = Matrix6::identity();   // exit end (the identity where a pole face element stands)
  Matrix6 body;                  // the slice matrix of the body as the handler left it
};

// The x–y terms of the map of an exact dipole with the pole face elements next to it about a ray
// off its bending plane (between the other plane and the bending plane, z and dp/p), which the
// slices of its faces and body leave out (they keep the planes apart): the ray and the cumulative
// matrix in front of the magnet are taken where it begins, and the terms times that matrix are
// added to the cumulative matrix behind its last element.
struct ExactMagnetCoupling {
  std::int32_t for_dipole = 0;   // the dipole whose entrance face took the start; 0 none
  std::int32_t apply_after = 0;  // the terms are added behind this element; 0 none
  std::array<double, 6> start_ray{};  // the ray in front of the magnet
  Matrix6 start;                 // the cumulative matrix in front of the magnet
  Matrix6 terms;                 // the x–y terms (exact_magnet_coupling); zero elsewhere
};

// The start state that MATRIX_SETSTART freezes (START_STATE).
struct StartState {
  bool valid = false;            // a new run starts from the frozen state
  bool saved_valid = false;      // the value mode 4 restores
  Matrix6 FROZEN_MATRIX = Matrix6::identity();  // cumulative matrix at the freeze point
  std::array<double, 6> FROZEN_OFFSET{};        // trajectory there − FROZEN_MATRIX × start trajectory
  Matrix6 FROZEN_BEAM;           // start beam that runs from the freeze point use
  bool frozen_uncoupled = true;  // uncoupled flag at the freeze point
  std::array<double, 2> frozen_turns{};  // TURNS_COUNTED at the freeze point
  bool frozen_r12_negative = false;      // cumulative R(1,2) was negative at the freeze point
  bool frozen_r34_negative = false;      // cumulative R(3,4) was negative at the freeze point
};

// What TRANS keeps from call to call (3.415): three pairs with several roles each.
struct TransState {
  double px = 0.0, py = 0.0;     // phase sums (deg); orbit offsets of the step; acceptance: entrance half-sizes
  double hx = 0.0, hy = 0.0;     // half-sizes of the step; acceptance: entrance offsets
  double Fx = 0.0, Fy = 0.0;     // acceptance factors (running minima)
  double kx = 0.0, ky = 0.0;     // space-charge kick strengths of the last step
  bool backward = false;         // records suppressed while the line runs backwards
  double backward_start = 0.0;   // z at which the backward stretch began
  Matrix6 kick;                  // space-charge kick matrix of a coupled beam
};

struct EngineRunState {
  // --- entries and stop/resume ---
  std::int32_t RESUME_STATE = RESUME_NEW_RUN;  // 0 / 1 / −1 (state word, ENTRY_STATE)
  bool element_run = false;      // the run was started by MATRIX_RUN: the set-up keeps the block stack
  bool tracking = false;         // the run was started by MATRIX_TRACK
  int* tracking_status = nullptr;  // status argument of the latest MATRIX_TRACK call; 1 = particle lost
  // Called after each element, before the run-limit test, while set (the envelope plot keeps the
  // state of its run there to go on from later); nullptr: none.
  void (*after_element_hook)(Program& p) = nullptr;
  bool no_beam = false;          // the run leaves the current beam matrix alone (RAY_ONLY)
  std::int32_t status = ENGINE_DONE;  // outcome of the run for the entry that returns

  // --- turn counting (every run, into BEAM_STATE.TURNS_COUNTED) ---
  bool r12_negative = false;     // cumulative R(1,2) was negative at the last count
  bool r34_negative = false;     // cumulative R(3,4) was negative at the last count
  double last_count_position = 0.0;  // z (mm) at the last count

  // --- run constants ---
  bool on_axis = false;          // the trajectory stays on the reference (RAY_ON_REFERENCE, RAY_ON_AXIS)
  bool chromatic_scaling = false;  // strengths scale with the trajectory's momentum (FIELD_SCALING)
  double chromatic_factor = 1.0;   // f = sqrt(1/(1 + dp/p)) (FIELD_SCALE, FIELD_FACTOR)
  bool linear_only = false;      // calculation order below 3 (LINEAR_ONLY, order-below-3 flag)
  bool exact_dipole = false;     // exact dipole trajectories in this run (RUN_EXACT_DIPOLE)
  double default_field_index = 0.0;  // field index of dipoles (RUN_FIELD_INDEX, DIPOLE_FIELD_INDEX)
  double fringe_k1 = 0.35, fringe_k2 = 4.0;  // fringe-field integrals of the run (RUN_FRINGE_K1/K2)
  std::int32_t highest_external_matrix = 10;  // 1000 while the line is compressed
  double beam_current = 0.0;     // µA, working copy of BEAM_CURRENT that strippers rescale
  bool particle_warning_given = false;  // an exact dipole ray missed its exit face (warned once per run)
  bool stretch_warning_given = false;   // an eleventh misaligned stretch was passed over (warned once per run)

  // --- the element walk ---
  std::int32_t current_element = 0;
  std::int32_t step = 1;         // +1, −1 backward in a block, call distance, 0 while a magnet is cut (WALK_DIRECTION)
  bool end_reached = false;
  std::int32_t turn_offset = 0;  // element positions of the completed periods; + current = running position
  std::int32_t slice_count = 1;  // slices of the current element as its handler leaves them (0 = one pass)
  std::int32_t slice_total = 1;  // max(slice_count, 1)
  std::int32_t slice_index = 0;  // slice under way
  std::int32_t transport_mode = 1;  // TRANS argument of the element: 1, or 2 = no plot point (TRANS_MODE)
  std::int32_t dispatch_code = 0;   // type code, + 1 for a type-3 quadrupole of positive strength
  std::int32_t pair_index = 0;      // (dispatch code − 1) / 2
  std::int32_t first_plane = 1;     // position index of the first plane: 1 for odd codes, 3 for even (FOCUS_PLANE)
  std::int32_t second_plane = 3;    // the other plane (OTHER_PLANE)
  double strength = 0.0;            // parameter 5 of the element as stored (ELEMENT_STRENGTH)
  double inv_gamma_sq = 0.0;        // 1/γ² of the tracked particle, 0 for backward travel (R56_FACTOR)
  double velocity_lag = 0.0;        // 1 − β0/β of the tracked particle against the reference; 0 backward
  double path_lengthening = 0.0;    // second-order path excess of the element, mm (PATH_EXCESS)
  std::array<double, 6> exact_end_ray{};  // values that replace ray coordinates after the last slice (EXACT_RAY)
  std::array<bool, 8> exact_mask{};       // mask k−1 set: coordinate k is replaced (EXACT_MASK)
  bool dp_restore = false;          // after the last slice dp/p := dp_restore_value in every dimension
  double dp_restore_value = 0.0;
  std::int32_t stored_matrix_number = 0;  // subtype of a type-12 or type-32 element for the common step
  ExactDipoleEnds exact_ends;       // the square faces of an exact dipole visit
  bool slice_apart = false;         // the handler's slice matrix is zero outside the entries of planes kept apart

  // --- blocks and listings ---
  bool single_element_call = false;  // the next listed line shows the calling reference's label
  FixedText<16> reference_label;     // label of the reference met last (BLOCK_LABEL)
  bool listing_not_begun = true;     // request mode 2 lists nothing yet (LIST_PENDING)
  FixedText<16> list_label;          // label prepared for the slice's line or record (LIST_LABEL)
  std::int32_t fit_code_1 = 0, fit_code_2 = 0;  // code words 3 and 4 as records print them
  std::array<bool, 1001> external_matrix_marks{};  // mark k: external matrix k was listed (request mode 1)

  // --- element-to-element hand-over ---
  std::int32_t pending_pole_face = 0;  // entrance pole face waiting for its dipole; 0 none
  DipoleEntrance entrance;
  DipoleExit exit;
  ExactMagnetCoupling coupling;
  PieceState piece;
  std::int32_t direction = 1;          // dipole and pole face: step limited to −1..1, kept while cut
  std::array<MisalignedStretch, MISALIGNMENT_LEVELS + 1> stretches{};  // levels 1..10
  std::int32_t open_stretches = 0;

  // --- particles changed along the line ---
  ParticleSet reference_species;   // reference particle as strippers and degraders change it (DESIGN_PARTICLE)
  ParticleSet beam_species;        // beam particle as strippers and degraders change it (CURRENT_ION)
  double momentum_ratio = 1.0;     // momentum per charge before / after the last recalculation
  double deviation_applied = 0.0;  // part of the beam particle's deviation already added to dp/p
  double deviation_change = 0.0;   // change of that deviation at the last beam-particle recalculation
  bool beam_follows_reference = true;  // no separate particle: the beam particle is the reference particle

  StartState start_state;
  TransState trans;

  // --- values kept from element to element ---
  RecentValues<4, 2> gamma_values;       // 1/γ² and velocity lag at (E0, E0 of the reference, P, dp/p)
  RecentValues<2, 1> time_values;        // a slice's flight time (s) at (length, velocity)
  RecentValues<1, 4> quadrupole_values;  // cos, sin, cosh, sinh at k·l
  RecentValues<6, 14> bend_values;       // a dipole slice's entries at (n, ρ, θ, L, 1/γ², dimension 6)
};

// The records a run keeps its state in between two elements. Saved after an element, they let a
// later call go on from there exactly as the run went on then, when nothing the run reads has
// changed since (the caller's to know): the envelope window recomputes only the line after a
// change so. The block stack of ELEMENT_WALK is not among them: a run that enters a block
// cannot go on so.
struct EngineCheckpoint {
  EngineRunState engine;
  BeamState beam;
  TransferMatrices matrices;
  CalcControl control;
  RunFlags flags;
  TimeState time;
};

}  // namespace tarvo
