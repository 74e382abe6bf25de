// Points a hardcopy's fill and a later outline share: found in the learning pass of a hardcopy,
// settled between its two passes, so that the writing pass writes them once (eps_drawing.cpp).
// A path's points are kept as bytes: x and y as floats, then the pen as an int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plotlib/eps_file_records.h"

namespace tarvo {

class Program;

inline constexpr std::size_t POINT_BYTES = 2 * sizeof(float) + sizeof(int);

// Appends a point as bytes.
void append_point(std::string& bytes, float x, float y, int ipen);
// The pen of point k and its x, y as one 64-bit word (the bits of both floats).
int point_pen(std::string_view bytes, std::size_t k);
std::uint64_t point_xy(std::string_view bytes, std::size_t k);

// Learning pass: a fill painted on `page` whose path (r.path) later outlines may draw along.
void learn_fill_points(EpsRepeats& r, int page);
// Learning pass: a fill that shares nothing (its path is not a plain one).
void forget_fill_points(EpsRepeats& r);
// Learning pass: piece `piece` of the outline r.path_index, its points `points`: linked to a run
// of the last fill when that fill's path holds the same points in a row, forward or backward.
void learn_outline_piece(EpsRepeats& r, int page, int piece, std::string_view points);
// Between the passes: only links whose fill and outline piece are both written are kept; the
// runs get their array names and are listed by fill.
void settle_shared_points(EpsRepeats& r);
// Ends the array of shared points being written (it lines along its points); nothing when none is.
void eps_finish_array(Program& p);
// Clears what the passes learned and wrote about shared points.
void clear_shared_points(EpsRepeats& r);

}  // namespace tarvo
