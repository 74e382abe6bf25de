// Multipoles (types 21 normal, 22 skew): thin kicks of order n = subtype mod 10 (1 dipole kick,
// 2 quadrupole, ... 8 sixteen-pole, 9 quadrupole fringe-field lens). MULTIPOL applies the exact
// kick to the trajectory and its linearisation to the cumulative matrix and the beam, and writes
// the element's listing line. The handler then guards the run against a trajectory that ran away.
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "model/field_values.h"
#include "optics/beam_transport.h"
#include "optics/element_listing.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/thin_kicks.h"
#include "optics/generator_values.h"
#include "optics/matrix_algebra.h"
#include "program/program.h"

namespace tarvo {

namespace {

void listing_line(Program& p, int element, int n, double k) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int subtype = t.subtype(element);
  const std::string name = type_name(p, e.dispatch_code);
  const double field = ELTES(p, element, p.ELEMENT_RECORD2[element].momentum);
  const std::string device(t.ELEMENT_NOMEN[static_cast<std::size_t>(element)].view().substr(0, 8));
  p.units.write(protocol_unit(p), message_text(p, 37),
                {p.BEAM_STATE.path_position, result_slot(p, 1), result_slot(p, 2), p.CALC_CONTROL.LISTING_ELEMENT_NUMBER,
                 e.list_label.view(), e.fit_code_1, std::string_view(name), n, subtype / 10, k, field, e.fit_code_2,
                 std::string_view(device)});
}

}  // namespace

int MULTIPOL(Program& p, int element, int n, double strength) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (n < 0 || n > 10 || multipole_order_class(n) > c.CALC_ORDER) return 0;
  double k = c.CALL_REVERSED ? -strength : strength;
  if (e.chromatic_scaling) k = e.chromatic_factor * k * e.chromatic_factor;
  const int generator = p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(element)];
  if (generator > 0) k = TFUN(p, generator, b.flight_time) * k;
  b.slice_length = 0.0;
  b.slice_flight_time = 0.0;
  int status = 0;
  const int dim = c.CALC_DIMENSION == 4 ? 4 : 6;

  if (!(e.on_axis && n > 2) && n >= 1 && n <= 9) {
    auto& X = b.running_trajectory;
    const double x = X[0], y = X[2];
    const bool skew = std::abs(t.type(element)) == 22;
    const double L = t.param(element, 4);
    MultipoleKick kick;
    bool apply = true;
    if (n == 9 && L == 0.0) {
      engine_message(p, EngineText::FringeLensLength, t.label(element).view(), element - 1);
      apply = false;
      status = 2;
    } else {
      kick = multipole_kick(n, skew, k, x, y, L, t.param(element, 7), dim);
      if (n == 1) e.on_axis = false;
    }
    if (apply) {
      X[1] += kick.Fx;
      X[3] += kick.Fy;
      // A term between x and y couples the planes of the cumulative matrix and the beam.
      if (kick.gxy != 0.0) c.UNCOUPLED = false;
      Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
      for (int j = 1; j <= dim; ++j) {
        const double c1 = C(1, j), c3 = C(3, j), c6 = C(6, j);
        C(2, j) += kick.gxx * c1 + kick.gxy * c3 + kick.gd * c6;
        C(4, j) += kick.gxy * c1 - kick.gxx * c3 + kick.gyd * c6;
        C(5, j) -= kick.gd * c1 + kick.gyd * c3;
      }
      if (!e.no_beam && !c.BARE_RUN) {
        TransferMatrices& m = p.TRANSFER_MATRICES;
        if (c.CALCULATION_MODE == 0) {
          Matrix6& R = m.SLICE_MATRIX;
          R(2, 1) = kick.gxx;
          R(2, 3) = kick.gxy;
          R(4, 1) = kick.gxy;
          R(4, 3) = -kick.gxx;
          if (dim == 6) {
            R(2, 6) = kick.gd;
            R(4, 6) = kick.gyd;
            R(5, 1) = -kick.gd;
            R(5, 3) = -kick.gyd;
          }
          MATTRN(m.WORK_A, R, dim, dim);
          MATMAL(m.WORK_B, m.CURRENT_BEAM, m.WORK_A, dim, dim, dim);
          MATMAL(m.CURRENT_BEAM, R, m.WORK_B, dim, dim, dim);
        } else {
          Matrix6& u = m.CURRENT_BEAM;
          const double u1 = u(1, 1), u3 = u(3, 1), u6 = dim == 6 ? u(6, 1) : 0.0;
          u(2, 1) += kick.gxx * u1 + kick.gxy * u3 + kick.gd * u6;
          u(4, 1) += kick.gxy * u1 - kick.gxx * u3 + kick.gyd * u6;
        }
      }
    }
  }

  const int request = c.REQUEST_MODE;
  if (request != 1 && request != 2 && request != 6) return status;
  c.LISTING_ELEMENT_NUMBER = element - 1;
  prepare_label(p, element);
  if (request == 1) {
    TRANS(p, 0);
    listing_line(p, element, n, k);
  } else if (request == 2) {
    if (!in_listing_range(p, element)) return status;
    TRANS(p, 0);
    if (!show_listing_line(p)) {
      e.turn_offset = c.PERIOD_COUNT * c.END_ELEMENT;
      return 1;
    }
  } else {
    TRANS(p, 0);
    write_optics_record(p, false);
  }
  return status;
}

HandlerExit multipole_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const int subtype = t.subtype(i);
  // A multipole with a subtype of 0 or below belongs to the magnet behind it, which applies it. The
  // earlier build has no attached multipoles: such a multipole acts where it stands, with the order
  // of its subtype's last digit.
  const bool earlier = p.earlier_build();
  if (subtype <= 0 && !earlier) return HandlerExit::LoopHead;
  // The earlier build tests for a lost particle before the kick reaches the matrices and the beam:
  // a lost particle leaves them as they were in front of the multipole.
  TransferMatrices& m = p.TRANSFER_MATRICES;
  std::optional<std::pair<Matrix6, Matrix6>> before;
  const bool uncoupled = c.UNCOUPLED;
  if (earlier && e.tracking) before.emplace(m.CUMULATIVE_MATRIX, m.CURRENT_BEAM);
  const int status = MULTIPOL(p, i, earlier ? std::abs(subtype % 10) : subtype % 10, e.strength);
  if (status == 1) return HandlerExit::EndOfRun;
  if (status == 2) {
    e.status = ENGINE_REFUSED;
    return HandlerExit::Abort;
  }
  const auto& X = p.BEAM_STATE.running_trajectory;
  if (e.tracking) {
    for (int k = 1; k <= 4; ++k) {
      const double limit = 100.0 * static_cast<double>(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)]);
      const double v = std::fabs(X[static_cast<std::size_t>(k - 1)]);
      if (v > limit || std::isnan(v)) {
        if (e.tracking_status != nullptr) *e.tracking_status = 1;
        e.status = ENGINE_PARTICLE_LOST;
        if (before) {
          m.CUMULATIVE_MATRIX = before->first;
          m.CURRENT_BEAM = before->second;
          c.UNCOUPLED = uncoupled;
        }
        return HandlerExit::Abort;
      }
    }
    return HandlerExit::AfterElement;
  }
  if (earlier) return HandlerExit::AfterElement;  // no emergency stop there
  // A slope above 10 (or not a number) stops the run: the results so far are no beam line's.
  if (std::fabs(X[1]) > 10.0 || std::fabs(X[3]) > 10.0 || std::isnan(X[1]) || std::isnan(X[3])) {
    c.EMERGENCY_STOP_ELEMENT = i;
    p.units.write(COMMAND_WINDOW_UNIT, "(3A,I5,A)",
                  {std::string_view(" --- Notbremse in matrix bei:"), t.label(i).view(), std::string_view(" ("), i - 1,
                   std::string_view(")")});
    e.status = ENGINE_STOPPED;
    return HandlerExit::Abort;
  }
  return HandlerExit::AfterElement;
}

}  // namespace tarvo
