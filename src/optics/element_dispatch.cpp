// The one table from dispatch code to element handler. A paired code shares the handler of its
// partner with the planes exchanged; codes without a transfer matrix have none.
#include "optics/elements/element_handlers.h"

#include <array>

namespace tarvo {

namespace {

constexpr std::array<ElementHandler, 41> make_table() {
  std::array<ElementHandler, 41> t{};
  t[1] = thin_lens_handler;
  t[2] = drift_handler;
  t[3] = t[4] = quadrupole_handler;
  t[5] = t[6] = dipole_handler;
  t[7] = t[8] = pole_face_handler;
  t[9] = t[10] = plane_matrix_handler;
  t[11] = rotation_handler;
  t[12] = external_matrix_handler;
  t[13] = block_definition_handler;
  t[14] = reference_handler;
  t[15] = buncher_handler;
  t[16] = control_element_handler;
  t[17] = t[18] = slit_handler;
  t[19] = t[20] = misalignment_handler;
  t[21] = t[22] = multipole_handler;
  t[23] = solenoid_handler;
  t[24] = wien_filter_handler;
  t[25] = t[26] = electric_deflector_handler;
  t[27] = t[28] = electric_pole_face_handler;
  t[29] = t[30] = monitor_handler;
  t[31] = tool_box_handler;
  t[32] = transport_matrix_handler;
  t[33] = stripper_handler;
  t[34] = straggling_handler;
  t[35] = t[36] = degrader_handler;
  // 37 graphics, 38 attribute, 39 function generator and codes above: no matrix.
  return t;
}

constexpr std::array<ElementHandler, 41> HANDLERS = make_table();

}  // namespace

ElementHandler element_handler(int dispatch_code) {
  if (dispatch_code < 1 || dispatch_code > 40) return nullptr;
  return HANDLERS[static_cast<std::size_t>(dispatch_code)];
}

}  // namespace tarvo
