// The element type table.
#include "model/element_types.h"

#include <cstdlib>

namespace tarvo {

namespace {

constexpr ElementType types[ELEMENT_TYPE_COUNT] = {
    {"THIN_LENS", "Thin Lens"},
    {"DRIFT", "Drift Space"},
    {"QUADRUPOLE", "Quadrupole"},
    {"SKEW_QUADRUPOLE", "Skew Quadrupole"},
    {"SBEND", "Horizontal Dipole"},
    {"SBEND", "Vertical Dipole"},
    {"POLE_FACE_ROTATION", "Horizontal Pole Face Rotation"},
    {"POLE_FACE_ROTATION", "Vertical Pole Face Rotation"},
    {"MATRIX_X", "Horizontal Matrix"},
    {"MATRIX_Y", "Vertical Matrix"},
    {"ROTATION", "Longitudinal Rotation"},
    {"MATRIX", "External Matrix"},
    {"BLOCK_DEFINITION", "Block Definition"},
    {"REFERENCE", "Reference"},
    {"RFCAVITY", "Buncher"},
    {"#16", "Miscellaneous"},
    {"SLIT_H", "Horizontal Slit"},
    {"SLIT_V", "Vertical Slit"},
    {"MISALIGNMENT_H", "Horizontal Misalignment"},
    {"MISALIGNMENT_V", "Vertical Misalignment"},
    {"MULTIPOLE", "Multipole"},
    {"SKEW_MULTIPOLE", "Skew Multipole"},
    {"SOLENOID", "Solenoid"},
    {"#24", "unspecified #24"},
    {"E_DEFLECTING_FIELD", "Hor. Electric Deflecting Field"},
    {"E_DEFLECTING_FIELD", "Vert. Electric Deflecting Field"},
    {"POLE_FACE_ROTATION", "H.Pole Face Rotation"},
    {"POLE_FACE_ROTATION", "V.Pole Face Rotation"},
    {"HMONITOR", "Horizontal Monitor"},
    {"VMONITOR", "Vertical Monitor"},
    {"TOOL_BOX_BLOCK", "Tool Box"},
    {"TRANSPORT_MATRIX", "Transport Matrix"},
    {"STRIPPER", "Stripper"},
    {"STRAGGLING", "Straggling"},
    {"DEGRADER_X", "Horizontal Degrader"},
    {"DEGRADER_Y", "Vertical Degrader"},
    {"GRAPHICS", "Graphics"},
    {"ATTRIBUTE", "Attribute"},
    {"FUNCTION_GENERATOR", "Function"},
    {"#40", "unspecified #40"},
};

}  // namespace

ElementType element_type(int type) {
  if (type < -ELEMENT_TYPE_COUNT || type > ELEMENT_TYPE_COUNT || type == 0) return {"", ""};
  const int t = std::abs(type);
  return types[t - 1];
}

FixedText<32> type_identifier(int type) { return FixedText<32>(element_type(type).identifier); }
FixedText<32> type_long_name(int type) { return FixedText<32>(element_type(type).long_name); }

}  // namespace tarvo
