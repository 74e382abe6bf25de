// The function-generator step of the preparation pass: support points of type-39 elements become
// segment records with ready coefficients, generators are numbered 1..8, and the bunchers and
// multipoles that name a generator in their second text are linked to it.
#include "model/function_generators.h"

#include <algorithm>
#include <cmath>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/model_messages.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The two error lines of the step go to the protocol file; without a protocol they are shown in
// the command window, so that a generator that is dropped never goes unnoticed.
void error_line(Program& p, ModelText text, int number) {
  if (p.RUN_FLAGS.protocol_on()) {
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], model_text(p, text), {number});
    return;
  }
  show_model_message(p, text, {number}, 0);
}

// Coefficients of A + Bt (law 2) or A + Bt + Ct² (law 3, C taken from parameter 6) through (t0,
// y0) and (t1, y1); e.g. t0 = 0, t1 = 2, y0 = 1, y1 = 5 gives B = 2, A = 1. Laws not listed are
// constant at y1.
void fill_coefficients(FgenSegment& r, double y0, double y1, const ElementTable& t, int i) {
  const double t0 = r.start;
  const double t1 = r.end;
  switch (r.law) {
    case 2:
      r.B = (y1 - y0) / (t1 - t0);
      r.A = y0 - t0 * r.B;
      break;
    case 3:
      r.C = -(y1 - y0) * t.param(i, 6) / ((t1 - t0) * (t1 - t0));
      r.B = (y1 - y0 - r.C * (t1 * t1 - t0 * t0)) / (t1 - t0);
      r.A = y0 - (r.C * t0 + r.B) * t0;
      break;
    case 10:
      r.A = y1 + t.param(i, 6);
      r.B = t.param(i, 7) - t.param(i, 6);
      break;
    case 99:
      r.A = t.param(i, 5);
      r.B = t.param(i, 6);
      r.C = t.param(i, 7);
      r.D = t.param(i, 8);
      r.E = t.param(i, 4);
      break;
    default:
      r.A = y1;
      break;
  }
}

void assign_generators(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int last = std::min(p.CALC_CONTROL.END_ELEMENT, MAX_ELEMENTS);
  for (int i = 2; i <= last; ++i) {
    const int type = t.type(i);
    if (type != 15 && type != 21 && type != 22) continue;
    if (t.second_text(i).is_blank()) continue;
    // LABCON's result plus one is the table index of the labelled element; only a type-39 element
    // found there is looked up among the generators.
    const int j = LABCON(p, t.second_text(i).view(), 1) + 1;
    if (t.type(j) != 39) continue;
    for (int g = 1; g <= p.FGEN_COUNTS.generator_count; ++g) {
      if (p.FGEN_TABLE.FGEN_ELEMENT[g] == j) {
        p.ELEMENT_AUX.GENERATOR_INDEX[i] = g;
        break;
      }
    }
  }
}

}  // namespace

// Below subtype 100 the law is the subtype and parameter 4 a time in ms; from 100 on the law is
// subtype − 100 (102 gives law 2) and parameter 4 counts revolutions, turned into seconds through
// line length, turns and beam velocity.
void INTT(Program& p, FgenWork& work, int i, std::int32_t& law, double& time) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int subtype = t.subtype(i);
  double v = t.param(i, 4);
  if (subtype % 100 == 99) v = NO_VALUE;  // a segment that never ends
  if (subtype < 100) {
    law = subtype;
    time = v / 1000.0;
    work.open = true;
    return;
  }
  const double turns = static_cast<double>(p.TIME_STATE.LINE_TURNS);
  if (turns != 0.0) {
    law = subtype - 100;
    time = v * 0.1 * static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) / std::fabs(turns) /
           (std::fabs(p.BEAM_STATE.velocity) * SPEED_OF_LIGHT);
    work.open = true;
    return;
  }
  // Revolutions in a line that does not bend: the open generator is given up.
  law = 0;
  time = 0.0;
  // Dropping every record back to the generator's first removes its points; it was never counted,
  // as only FGENZU counts generators.
  work.last_record = work.first_record - 1;
  work.open = false;
}

// Appends a constant record from the previous end to 3.33e33 at the latest value, then numbers the
// generator and stores its opening element and first record.
void FGENZU(Program& p, FgenWork& work) {
  FgenTable& f = p.FGEN_TABLE;
  const int k = work.last_record + 1;
  work.last_record = k;
  FgenSegment& r = f.segment[static_cast<std::size_t>(k)];
  r = FgenSegment{};
  r.start = f.segment[static_cast<std::size_t>(k - 1)].end;
  r.end = NO_VALUE;
  r.law = 1;
  r.A = work.value;
  const int g = ++p.FGEN_COUNTS.generator_count;
  f.FGEN_ELEMENT[static_cast<std::size_t>(g)] = work.definer;
  f.FGEN_CURSOR[static_cast<std::size_t>(g)] = work.first_record;
  work.open = false;
}

// Walks the table from element 2: a labelled type-39 element closes any open generator and starts
// a new one with a constant record from −3.33e33 to its time; unlabelled ones append segments; any
// other element closes the open generator.
void define_function_generators(Program& p, bool assign) {
  ElementTable& t = p.ELEMENT_TABLE;
  FgenTable& f = p.FGEN_TABLE;
  FgenWork work;
  p.FGEN_COUNTS.generator_count = 0;
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) != 39) {
      if (work.open) FGENZU(p, work);
      continue;
    }
    if (!t.label(i).is_blank()) {
      if (work.open) FGENZU(p, work);
      if (p.FGEN_COUNTS.generator_count >= FGEN_GENERATORS) {
        error_line(p, ModelText::TooManyGenerators, 8);
        break;
      }
      // The last record is kept free: with 32 records, support points stop at record 31 so the
      // closing record from FGENZU still fits.
      if (work.last_record >= FGEN_RECORDS - 1) {
        error_line(p, ModelText::TooManySupportPoints, 30);
        break;
      }
      const int k = ++work.last_record;
      work.first_record = k;
      work.definer = i;
      FgenSegment& r = f.segment[static_cast<std::size_t>(k)];
      r = FgenSegment{};
      std::int32_t unused_law = 0;
      // The law INTT returns is not used here: the opening record is constant at parameter 5.
      INTT(p, work, i, unused_law, r.end);
      if (work.open) {
        r.start = -NO_VALUE;
        r.law = 1;
        r.A = t.param(i, 5);
        work.previous_value = work.value = t.param(i, 5);
      }
      continue;
    }
    if (work.last_record >= FGEN_RECORDS - 1) {
      error_line(p, ModelText::TooManySupportPoints, 30);
      break;
    }
    if (!work.open) continue;
    const int k = ++work.last_record;
    FgenSegment& r = f.segment[static_cast<std::size_t>(k)];
    r = FgenSegment{};
    r.start = f.segment[static_cast<std::size_t>(k - 1)].end;
    INTT(p, work, i, r.law, r.end);
    if (!work.open) continue;
    // A support time not after the previous end gives a zero-length constant segment, so laws 2
    // and 3 never divide by a zero or negative span.
    if (r.end <= r.start) {
      r.end = r.start;
      r.law = 1;
    }
    const double y1 = t.param(i, 5);
    fill_coefficients(r, work.previous_value, y1, t, i);
    work.value = y1;
    work.previous_value = y1;
  }
  if (work.open) FGENZU(p, work);
  if (assign) assign_generators(p);
}

}  // namespace tarvo
