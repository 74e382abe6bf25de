// A structural reader of IGES files for the tests: 80-column records, sections in order, sequence
// numbers, Terminate counts, directory and parameter pointers both ways, and the group entity that
// names every point, line and note.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::testing {

struct Entity {
  int type = 0;
  int pointer = 0;       // first directory record
  int first_p = 0;       // parameter pointer
  int p_count = 0;
  int colour = 0;
  int subscript = 0;
  std::string label;     // columns 49..64 of record 2, trimmed
  std::string params;    // the joined data columns of its P records
};

inline std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Reads the file as a receiving program would and checks its structure; the entities by pointer.
struct IgesFile {
  std::string start;
  std::string global;
  std::map<int, Entity> entities;
  std::vector<std::string> faults;

  explicit IgesFile(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> records;
    for (std::string r; std::getline(in, r);) records.push_back(r);
    const std::string order = "SGDPT";
    std::map<char, int> counts;
    std::size_t section = 0;
    std::map<int, std::string> d, p;
    for (const std::string& r : records) {
      if (r.size() != 80) faults.push_back("not 80 columns: " + r);
      if (r.size() < 80) continue;
      const char c = r[72];
      const std::size_t at = order.find(c);
      if (at == std::string::npos || at < section) faults.push_back("section out of order: " + r);
      section = at;
      const int seq = std::stoi(r.substr(73));
      if (seq != ++counts[c]) faults.push_back("sequence number: " + r);
      if (c == 'S') start += r.substr(0, 72);
      if (c == 'G') global += r.substr(0, 72);
      if (c == 'D') d[seq] = r;
      if (c == 'P') p[seq] = r;
      if (c == 'T') {
        const std::string expect = "S" + std::string(7 - std::to_string(counts['S']).size(), ' ') + std::to_string(counts['S']);
        if (r.substr(0, 8) != expect || std::stoi(r.substr(9, 7)) != counts['G'] || std::stoi(r.substr(17, 7)) != counts['D'] ||
            std::stoi(r.substr(25, 7)) != counts['P'])
          faults.push_back("terminate counts: " + r);
      }
    }
    if (counts['T'] != 1) faults.push_back("no terminate record");
    for (int k = 1; k <= counts['D']; k += 2) {
      const std::string& a = d[k];
      const std::string& b = d[k + 1];
      Entity e;
      e.type = std::stoi(a.substr(0, 8));
      e.pointer = k;
      e.first_p = std::stoi(a.substr(8, 8));
      e.colour = std::stoi(b.substr(16, 8));
      e.p_count = std::stoi(b.substr(24, 8));
      e.label = trimmed(b.substr(48, 16));
      e.subscript = std::stoi(b.substr(64, 8));
      if (std::stoi(b.substr(0, 8)) != e.type) faults.push_back("type fields differ at D" + std::to_string(k));
      for (int j = e.first_p; j < e.first_p + e.p_count; ++j) {
        if (!p.count(j)) {
          faults.push_back("missing P" + std::to_string(j));
          continue;
        }
        if (std::stoi(p[j].substr(64, 8)) != k) faults.push_back("P" + std::to_string(j) + " points elsewhere");
        e.params += p[j].substr(0, 64);
      }
      e.params = trimmed(e.params);
      if (e.params.empty() || e.params.back() != ';') faults.push_back("parameters end without ';' at D" + std::to_string(k));
      entities[k] = e;
    }
    // Every P record belongs to one entity.
    int covered = 0;
    for (const auto& [k, e] : entities) covered += e.p_count;
    if (covered != counts['P']) faults.push_back("P records not covered by directory entries");
  }

  // The members of the group entity (402 form 7), checked against every 110, 116 and 212.
  void check_group() {
    std::vector<int> expected;
    const Entity* group = nullptr;
    for (const auto& [k, e] : entities) {
      if (e.type == 110 || e.type == 116 || e.type == 212) expected.push_back(k);
      if (e.type == 402) group = &e;
    }
    if (!group) {
      faults.push_back("no group");
      return;
    }
    std::vector<int> members;
    std::istringstream in(group->params);
    std::string item;
    std::vector<std::string> items;
    while (std::getline(in, item, ',')) items.push_back(trimmed(item));
    const int n = std::stoi(items.at(1));
    for (int k = 0; k < n; ++k) members.push_back(std::stoi(items.at(static_cast<std::size_t>(2 + k))));
    if (members != expected) faults.push_back("group members differ");
    if (group->label != "Menge") faults.push_back("group label");
  }
};

}  // namespace tarvo::testing
