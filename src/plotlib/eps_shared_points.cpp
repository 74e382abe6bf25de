// Finding the points that a fill and a later outline of a hardcopy share, in the learning pass.
#include "plotlib/eps_shared_points.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

void append_point(std::string& bytes, float x, float y, int ipen) {
  const float xy[2] = {x, y};
  bytes.append(reinterpret_cast<const char*>(xy), sizeof xy);
  bytes.append(reinterpret_cast<const char*>(&ipen), sizeof ipen);
}

int point_pen(std::string_view bytes, std::size_t k) {
  int pen = 0;
  std::memcpy(&pen, bytes.data() + k * POINT_BYTES + 2 * sizeof(float), sizeof pen);
  return pen;
}

std::uint64_t point_xy(std::string_view bytes, std::size_t k) {
  std::uint64_t xy = 0;
  std::memcpy(&xy, bytes.data() + k * POINT_BYTES, sizeof xy);
  return xy;
}

namespace {

constexpr std::size_t MIN_SHARED_POINTS = 3;

std::size_t point_count(std::string_view bytes) { return bytes.size() / POINT_BYTES; }

// The fill's points a run may hold: lines, not its first point (a path that begins with a line
// writes that point twice), sorted by x, y.
void build_index(EpsRepeats::RecentFill& f) {
  f.index.clear();
  const std::size_t n = point_count(f.points);
  for (std::size_t k = 1; k < n; ++k)
    if (point_pen(f.points, k) == 2) f.index.emplace_back(point_xy(f.points, k), static_cast<int>(k));
  std::sort(f.index.begin(), f.index.end());
}

// Whether the fill's points from `at` on (forward) or back from `at` (backward) are the piece's.
bool holds(const EpsRepeats::RecentFill& f, std::string_view piece, int at, bool forward) {
  const int n = static_cast<int>(point_count(piece));
  const int fill_points = static_cast<int>(point_count(f.points));
  const int last = forward ? at + n - 1 : at - (n - 1);
  if (last < 1 || last >= fill_points) return false;
  for (int t = 1; t < n; ++t) {
    const auto k = static_cast<std::size_t>(forward ? at + t : at - t);
    if (point_pen(f.points, k) != 2 || point_xy(f.points, k) != point_xy(piece, static_cast<std::size_t>(t)))
      return false;
  }
  return true;
}

// The run over points first..first+count−1 of the fill: an existing one of that range, a new one,
// or −1 when it would overlap another run of the fill.
int run_for(EpsRepeats& r, int fill, int first, int count) {
  for (std::size_t k = r.runs.size(); k-- > 0;) {
    const EpsRepeats::Run& run = r.runs[k];
    if (run.fill_path != fill) break;  // runs are added fill by fill
    if (run.first == first && run.count == count) return static_cast<int>(k);
    if (first < run.first + run.count && run.first < first + count) return -1;
  }
  r.runs.push_back({fill, first, count, 0, {}});
  return static_cast<int>(r.runs.size()) - 1;
}

}  // namespace

void learn_fill_points(EpsRepeats& r, int page) {
  r.recent_fill.path = r.path_index;
  r.recent_fill.page = page;
  r.recent_fill.points = r.path;
  r.recent_fill.index.clear();
}

void forget_fill_points(EpsRepeats& r) {
  r.recent_fill.path = -1;
  r.recent_fill.points.clear();
  r.recent_fill.index.clear();
}

void learn_outline_piece(EpsRepeats& r, int page, int piece, std::string_view points) {
  EpsRepeats::RecentFill& f = r.recent_fill;
  const std::size_t n = point_count(points);
  // An array pays for itself from three points on; a piece that stays on its first point draws
  // no segment.
  if (f.path < 0 || f.page != page || n < MIN_SHARED_POINTS) return;
  // A piece from a move, then lines (a piece that begins the path with a line or a point writes
  // its first point otherwise).
  const int first_pen = point_pen(points, 0);
  if (first_pen == 1 || first_pen == 2) return;
  bool moves = false;
  for (std::size_t k = 1; k < n && !moves; ++k) moves = point_xy(points, k) != point_xy(points, 0);
  if (!moves) return;
  if (f.index.empty()) build_index(f);
  const std::uint64_t start = point_xy(points, 0);
  auto at = std::lower_bound(f.index.begin(), f.index.end(), std::pair<std::uint64_t, int>{start, 0});
  for (; at != f.index.end() && at->first == start; ++at) {
    for (const bool forward : {true, false}) {
      if (!holds(f, points, at->second, forward)) continue;
      const int count = static_cast<int>(n);
      const int run = run_for(r, f.path, forward ? at->second : at->second - (count - 1), count);
      if (run < 0) continue;
      r.links[{r.path_index, piece}] = {run, forward};
      return;
    }
  }
}

void settle_shared_points(EpsRepeats& r) {
  std::vector<int> used(r.runs.size(), 0);
  for (auto it = r.links.begin(); it != r.links.end();) {
    const EpsRepeats::Run& run = r.runs[static_cast<std::size_t>(it->second.run)];
    // A fill or an outline piece painted again later is written there, not here.
    if (r.repeated.contains(it->first) || r.repeated.contains({run.fill_path, -1})) {
      it = r.links.erase(it);
      continue;
    }
    used[static_cast<std::size_t>(it->second.run)] = 1;
    ++it;
  }
  r.fill_runs.clear();
  for (std::size_t k = 0; k < r.runs.size(); ++k)
    if (used[k] != 0) r.fill_runs[r.runs[k].fill_path].push_back(static_cast<int>(k));
  for (auto& [fill, list] : r.fill_runs) {
    std::sort(list.begin(), list.end(), [&r](int a, int b) {
      return r.runs[static_cast<std::size_t>(a)].first < r.runs[static_cast<std::size_t>(b)].first;
    });
    int name = 1;
    for (const int k : list) {
      EpsRepeats::Run& run = r.runs[static_cast<std::size_t>(k)];
      run.name = name;
      name += (run.count + RUN_ARRAY_POINTS - 1) / RUN_ARRAY_POINTS;
    }
  }
  forget_fill_points(r);
}

void clear_shared_points(EpsRepeats& r) {
  r.runs.clear();
  r.links.clear();
  r.fill_runs.clear();
  forget_fill_points(r);
  r.path_runs = nullptr;
  r.run_cursor = 0;
  r.point_index = 0;
  r.open_array = 0;
  r.array_procedures = false;
}

}  // namespace tarvo
