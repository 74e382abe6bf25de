// The energy table: energies per energy index and focus values per energy and focus index, read
// once from the file in the folder "Energietabelle" (the last regular file by sorted name).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "interp/output_path.h"
#include "online/device_access.h"
#include "program/program.h"

namespace tarvo {

namespace {

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A word read as a number; false when it is none (the entry keeps its value).
bool number(const std::vector<std::string>& words, std::size_t k, double& value) {
  // Words longer than 32 characters and words with trailing text are refused, so "1.5x" is not a
  // number and "2.5e3" gives 2500.
  if (k >= words.size() || words[k].size() > 32) return false;
  char* end = nullptr;
  const double v = std::strtod(words[k].c_str(), &end);
  if (end == words[k].c_str() || *end != '\0') return false;
  value = v;
  return true;
}

// The last path after sorting. A missing or unreadable folder gives an empty path, which callers
// treat as no file.
std::filesystem::path table_file(const Program& p) {
  const std::filesystem::path folder = std::filesystem::path(p.program_folder) / "Energietabelle";
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (files.empty()) return {};
  std::sort(files.begin(), files.end());
  return files.back();
}

void load_table(EnergyTable& e, std::ifstream& in, bool table_layout) {
  std::string line;
  if (table_layout) {
    // Table layout: the first word is the row index, and a line without one reuses the previous
    // index. Word 2 is the energy and words 3 to 8 are focus values 1 to 6; rows outside 0 to 255
    // are skipped.
    int index = 0;
    while (std::getline(in, line)) {
      const auto w = words_of(line);
      double v = index;
      if (number(w, 0, v)) index = static_cast<int>(v);
      if (index < 0 || index > 255) continue;
      double x = e.energies[static_cast<std::size_t>(index)];
      if (number(w, 1, x)) e.energies[static_cast<std::size_t>(index)] = static_cast<float>(x);
      for (std::size_t k = 0; k < 6; ++k) {
        double f = e.focus[static_cast<std::size_t>(index)][k];
        if (number(w, k + 2, f)) e.focus[static_cast<std::size_t>(index)][k] = static_cast<float>(f);
      }
    }
    // Row 0 is derived from row 1, so an energy of 80 in row 1 gives 78.
    e.energies[0] = e.energies[1] - 2.0f;
    e.focus_scale = 1.0f;
    e.state = 1;
    return;
  }
  // Other layout: only lines starting with "energy" count, filling rows from 1. Word 2 is the
  // energy and words 4 to 10 are seven focus values; lines past row 255 are only counted.
  int counter = 1;
  while (std::getline(in, line)) {
    if (line.rfind("energy", 0) != 0) continue;
    if (counter > 255) {
      ++counter;
      continue;
    }
    const auto w = words_of(line);
    auto& row = e.focus[static_cast<std::size_t>(counter)];
    double x = e.energies[static_cast<std::size_t>(counter)];
    if (number(w, 1, x)) e.energies[static_cast<std::size_t>(counter)] = static_cast<float>(x);
    for (std::size_t k = 0; k < 7; ++k) {
      double f = row[k];
      if (number(w, k + 3, f)) row[k] = static_cast<float>(f);
    }
    ++counter;
  }
  // Exactly 253 energy lines are required, which leaves the counter at 254; any other count fails
  // the table.
  if (counter != 254) {
    e.state = -1;
    return;
  }
  // Rows 1 and 0 are rebuilt downward from row 2: an energy of 90 in row 2 gives 88 and 86. Rows
  // 254 and 255 are fixed at 450.
  e.energies[1] = e.energies[2] - 2.0f;
  e.energies[0] = e.energies[1] - 2.0f;
  e.energies[254] = e.energies[255] = 450.0f;
  e.focus_scale = 1.18f;
  e.state = 1;
}

}  // namespace

int OPEN_VORANDA(Program& p) { return table_file(p).empty() ? 1 : 0; }

// Each failure sets state −1. The first line only chooses the layout and is not read as data.
void INIT_VORANDA(Program& p) {
  EnergyTable& e = p.ONLINE_STATE.energy_table;
  const std::filesystem::path file = table_file(p);
  if (file.empty()) {
    p.units.write_record(6, " +++ Fehler: kein File im Ordner Energietabelle\\ gefunden");
    e.state = -1;
    return;
  }
  std::ifstream in(file);
  std::string first;
  if (!in || !std::getline(in, first)) {
    e.state = -1;
    return;
  }
  load_table(e, in, first.rfind(" E# ", 0) == 0);
}

// The table is loaded on first use only. After a failed load there is no retry, and every call
// gives 1.0, as does an index outside 0 to 255.
float VORANDA(Program& p, int i) {
  EnergyTable& e = p.ONLINE_STATE.energy_table;
  if (e.state == 0) INIT_VORANDA(p);
  const float result = (e.state == 1 && i >= 0 && i <= 255) ? e.energies[static_cast<std::size_t>(i)] : 1.0f;
  show_formatted(p, "(A,F10.2,A,I3,A)", {std::string_view(" E="), result, std::string_view(" (acc="), i, std::string_view(")")}, 0);
  return result;
}

float VORANDA_FOK(Program& p, int i, int k) {
  EnergyTable& e = p.ONLINE_STATE.energy_table;
  if (e.state == 0) INIT_VORANDA(p);
  float result = 0.0f;
  if (e.state == 1 && i >= 0 && i <= 255 && k >= 1 && k <= 7)
    result = e.focus_scale * e.focus[static_cast<std::size_t>(i)][static_cast<std::size_t>(k - 1)];
  show_formatted(p, "(A,I3.3,A,F10.3,A,I1,A)",
                 {std::string_view(" E"), i, std::string_view(" F="), result, std::string_view(" (fok="), k, std::string_view(")")}, 0);
  return result;
}

}  // namespace tarvo
