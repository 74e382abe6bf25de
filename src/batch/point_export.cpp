// ELVIS: the walk over the line from element 2 on; the coupling codes of the written elements are
// 0 while their file is written and get their values back afterwards. A block whose closing element
// would lie behind the line is not written.
#include "batch/point_export.h"

#include <string>
#include <vector>

#include "exchange/export_dispatcher.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int POINT = 16;
constexpr int BLOCK_DEFINITION = 13;

bool is_point(const ElementTable& t, int i) { return t.type(i) == POINT && (t.subtype(i) == 4 || t.subtype(i) == 5); }

}  // namespace

int ELVIS(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  const std::string prefix = p.PATH_NAMES.slot[PATH_POINT_PREFIX].trimmed();
  int files = 0;
  for (int i = 2; i <= t.count; ++i) {
    if (!is_point(t, i) || t.code(i, 3) >= 0) continue;
    const bool pair = i < t.count && t.type(i + 1) == POINT && t.subtype(i + 1) == 9 - t.subtype(i);
    int first = i;
    int last = pair ? i + 1 : i;
    std::string name;
    if (!t.label(i).is_blank()) {
      name = prefix + t.label(i).trimmed() + ".jix";
    } else {
      const int block = i - 1;
      const int end = block + (pair ? 3 : 2);
      if (end > t.count || t.label(block).is_blank() || t.type(block) != BLOCK_DEFINITION || t.subtype(block) != 1 ||
          t.type(end) != BLOCK_DEFINITION || t.subtype(end) != 0)
        continue;
      name = prefix + t.label(block).trimmed() + ".jix";
      first = block;
      last = end;
    }
    std::vector<std::int32_t> saved;
    for (int e = first; e <= last; ++e) {
      saved.push_back(t.code(e, 3));
      t.code(e, 3) = 0;
    }
    EXPORT(p, name, "M", 4, first, last);
    for (int e = first; e <= last; ++e) t.code(e, 3) = saved[static_cast<std::size_t>(e - first)];
    ++files;
  }
  return files;
}

}  // namespace tarvo
