// MATRIX_W: preparation (random stripper, compression), the particle loop with losses and
// extremes (the particles after the reference in blocks where the line allows), the loss report and the final run of the reference particle.
#include "ring/cloud_transport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ring/compression.h"
#include "optics/stripper_position.h"
#include "optics/cloud_blocks.h"
#include "optics/compressed_tracking.h"
#include "optics/matrix_cache.h"
#include "optics/matrix_engine.h"
#include "model/engine_messages.h"
#include "model/particle_kinematics.h"
#include "program/program.h"
#include "interp/output_path.h"
#include "ring/cloud_positions.h"

namespace tarvo {

namespace {

// What the preparation changed and the end puts back.
struct Kept {
  std::array<double, 6> start_ray{};
  ParticleSet separate;
  ParticleRecord separate_record;
  bool expand = false;
};

// The species of a cloud particle becomes the separate particle of the run; its velocity follows
// from its energy. A record without a species keeps the reference particle's.
double take_species(Program& p, const CloudParticle& s) {
  BeamState& b = p.BEAM_STATE;
  ParticleSet& sep = b.SEPARATE_PARTICLE;
  if (s.charge_state == 0.0 || !(s.energy > 0.0)) {
    sep = ParticleSet{b.mass_number, b.charge_state, 0.0, b.velocity};
    return b.velocity;
  }
  sep.mass_number = s.mass_number;
  sep.charge_state = s.charge_state;
  sep.energy = s.energy * 1e-6;
  b.beam_particle_record[PR_SPARE] = s.first_value;
  const bool separate = p.CALC_CONTROL.SEPARATE_PARTICLE;
  ParticleRecord scratch = b.reference_record;  // without a separate particle the reference record stays as it is
  double velocity = 0.0, rigidity = 0.0, momentum = 0.0, deviation = 0.0;
  SOLTAU(p, separate ? b.reference_record : scratch, b.beam_particle_record, sep.mass_number, sep.charge_state,
         velocity, rigidity, momentum, sep.energy, deviation, GIVEN_ENERGY, separate ? -1 : 0);
  sep.velocity = b.velocity < 0.0 ? -velocity : velocity;
  return sep.velocity;
}

// A compressed list holds the strippers of its turn in its matrices only: a particle tracked through
// it leaves with the change of charge state, mass and energy that the reference particle had over
// the turn.
void take_compressed_change(const CompressionStore& s, CloudParticle& q) {
  if (!s.valid || !s.particle_changed) return;
  if (s.charge_after != s.charge_before) q.charge_state = s.charge_after;
  if (s.mass_after != s.mass_before) q.mass_number = s.mass_after;
  q.energy += s.energy_change;
}

// Tracks the start ray of one particle. Returns the element that stopped it (0 when it passed),
// or −1 when the transport cannot go on (an unsupported element, a refused run).
int track_particle(Program& p, int mode, double velocity) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.COMPRESSION_STATE == 1) {
    const double kept_velocity = p.BEAM_STATE.velocity;
    p.BEAM_STATE.velocity = velocity;
    int status = 0, stop = 0;
    MATRIK(p, status, &stop);
    p.BEAM_STATE.velocity = kept_velocity;
    if (status == TRACK_UNSUPPORTED) return -1;
    if (c.LOSS_ELEMENT > 0) return c.LOSS_ELEMENT;
    return status == TRACK_LOST ? stop : 0;  // lost beyond the amplitude limit
  }
  const std::int16_t kept_turns = c.PERIOD_COUNT;
  c.PERIOD_COUNT = static_cast<std::int16_t>(std::max(1, -mode));
  int result = 0;
  if (p.RUN_FLAGS.FIRST_STRIPPER > 0) {
    result = STRI_POS(p, 0) == 0 ? ENGINE_DONE : ENGINE_STOPPED;
  } else {
    int status = 0;
    result = MATRIX_TRACK(p, 0, status);
  }
  c.PERIOD_COUNT = kept_turns;
  if (c.LOSS_ELEMENT > 0) return c.LOSS_ELEMENT;
  if (result == ENGINE_REFUSED) return -1;
  // Lost beyond the tracking limits, or stopped by a value that ran away: lost at that element.
  if (result != ENGINE_DONE) return std::max(p.ENGINE_RUN_STATE.current_element, 1);
  return 0;
}

void loss_report(Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int last = std::min(p.CALC_CONTROL.END_ELEMENT, t.count);
  for (int e = 2; e <= last; ++e) {
    const int n = p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(e)];
    if (n <= 0) continue;
    show_formatted(p, "(1X,I5,3A,I5,A)",
                   {n, std::string_view(" Teilchen in "), t.label(e).view(), std::string_view(" ("), e - 1,
                    std::string_view(") verloren")},
                   1);
  }
}

void particle_loop(Program& p, int mode) {
  CloudStore& s = p.CLOUD_STORE;
  CloudCounts& cc = p.CLOUD_COUNTS;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  // A line that stops one particle stops most of them: its line is printed once, with a count.
  ParticleLoopLines lines(p);
  p.ELEMENT_AUX.LOSS_COUNT.fill(0);
  s.at(1, 0).status = 0;
  const ParticleRecord kept_record = b.beam_particle_record;
  // The earlier build keeps the particles as offsets from record 0 and tracks every one with the
  // reference particle's species: the loop works on positions, and the start cloud is given back
  // as it was stored.
  const bool earlier = p.earlier_build();
  const bool offsets = cloud_offsets(p);
  std::vector<CloudParticle> stored_start;
  if (offsets) {
    stored_start = s.clouds[0];
    cloud_to_positions(s, 1);
  }
  BlockTransport blocks;
  for (int i = 0; i <= s.count; ++i) {
    // After the reference particle (which sees the loss element as the caller left it) the others
    // go through the line in blocks where the line and the build allow it.
    if (i == 1) transport_in_blocks(p, std::max(1, -mode), blocks);
    const CloudParticle& src = s.at(1, i);
    CloudParticle& dst = s.at(2, i);
    if (src.status != 0) {
      dst.x = src.x;
      dst.status = -std::abs(src.status);
      continue;
    }
    int lost = 0;
    if (static_cast<std::size_t>(i) < blocks.done.size() && blocks.done[static_cast<std::size_t>(i)] != 0) {
      lost = blocks.lost[static_cast<std::size_t>(i)];
      if (lost > 0) p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(lost)] += 1;  // the slit's own count
      b.running_trajectory = blocks.x[static_cast<std::size_t>(i)];
    } else {
      b.start_trajectory = src.x;
      const double velocity = earlier ? b.velocity : take_species(p, src);
      lost = track_particle(p, mode, velocity);
      if (lost < 0) {
        // The line cannot be tracked (the error line has been written): no cloud is transported.
        s.clouds[1] = s.clouds[0];
        p.CLOUD_COUNTS.not_transported = true;
        break;
      }
      if (i > 0 && lost > 0 && lost != c.LOSS_ELEMENT) p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(lost)] += 1;
    }
    c.LOSS_ELEMENT = -1;
    if (i == 0) lost = 0;
    dst.status = lost;
    dst.x = b.running_trajectory;
    // With offsets the extremes are those of the offsets from the transported record 0 (its own is 0).
    for (std::size_t j = 0; j < 6; ++j) {
      const double v = offsets ? dst.x[j] - s.at(2, 0).x[j] : dst.x[j];
      cc.MIN[j] = std::min(cc.MIN[j], v);
      cc.MAX[j] = std::max(cc.MAX[j], v);
    }
    dst.mark = src.mark;
    dst.link = src.link;
    if (earlier) continue;  // its records carry no species
    const ParticleRecord& r = b.changed_beam_particle_record;
    dst.first_value = r[PR_SPARE];
    dst.charge_state = r[PR_CHARGE];
    dst.mass_number = r[PR_MASS_NUMBER];
    dst.energy = r[PR_ENERGY];
    if (c.COMPRESSION_STATE == 1) take_compressed_change(p.COMPRESSION_STORE, dst);
  }
  b.beam_particle_record = kept_record;
  if (offsets) {
    s.clouds[0].swap(stored_start);
    cloud_to_offsets(s, 2);
  }
  lines.finish();
}

}  // namespace

void MATRIX_W(Program& p, int mode) {
  CloudStore& s = p.CLOUD_STORE;
  CloudCounts& cc = p.CLOUD_COUNTS;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const bool cloud = s.holds_cloud();
  if (cloud && s.at(1, 0).mark == 1) return;  // the store holds the alignment polygon's rays, no beam
  cc.not_transported = false;
  if (mode == 0) {
    cc.end_time = cc.start_time;
    b.running_trajectory = b.start_trajectory;
    if (c.CALCULATION_MODE == 2) {
      if (cloud) s.clouds[1] = s.clouds[0];
      c.CLOUD_STALE = false;
    } else if (c.CALCULATION_MODE == 0 || c.CALCULATION_MODE == 1) {
      p.TRANSFER_MATRICES.CURRENT_BEAM = p.TRANSFER_MATRICES.START_BEAM;
      c.RESULTS_STALE = false;
    }
    return;
  }
  Kept kept{b.start_trajectory, b.SEPARATE_PARTICLE, b.beam_particle_record, false};
  cc.MIN.fill(NO_VALUE);
  cc.MAX.fill(-NO_VALUE);
  b.start_time = cc.start_time;
  ElementTable& t = p.ELEMENT_TABLE;
  const int stripper = p.RUN_FLAGS.FIRST_STRIPPER;
  if (stripper >= 1 && stripper <= t.count) {
    // The cache is made with the stripper switched off; STRI_POS cuts the line at each particle's
    // random stripping point and puts it back itself.
    const int type = t.type(stripper);
    t.type(stripper) = -33;
    MATROSE(p);
    t.type(stripper) = type;
    STRI_POS(p, stripper);
  } else if (mode > 0 && c.COMPRESSION_STATE == 0 && c.CALCULATION_MODE == 2) {
    int result = 0;
    if (KOMP(p, mode, result) != 0) {  // the line cannot be compressed: nothing is transported
      cc.not_transported = true;
      return;
    }
    kept.expand = true;
  }
  if (c.CALCULATION_MODE == 0 || c.CALCULATION_MODE == 1) {
    if (c.COMPRESSION_STATE == 1) {
      int status = 0;
      MATRIK(p, status);
    } else {
      const std::int16_t kept_turns = c.PERIOD_COUNT;
      c.PERIOD_COUNT = static_cast<std::int16_t>(std::max(1, std::abs(mode)));
      MATRIX(p);
      c.PERIOD_COUNT = kept_turns;
    }
  } else if (c.CALCULATION_MODE == 2 && cloud) {
    particle_loop(p, mode);
    loss_report(p);
    c.LOSS_ELEMENT = 0;
    b.start_trajectory = kept.start_ray;
    b.SEPARATE_PARTICLE = kept.separate;
    b.beam_particle_record = kept.separate_record;
    MATRIX(p);
  }
  cc.end_time = b.flight_time;
  if (kept.expand) EXPA(p);
  b.start_trajectory = kept.start_ray;
  c.CLOUD_STALE = false;
}

}  // namespace tarvo
