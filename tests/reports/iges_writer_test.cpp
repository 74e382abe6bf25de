// The IGES record layer and point entries: a small file written through the writer is checked by
// a structural reader (80-column records, sections in order, sequence numbers, Terminate counts,
// directory and parameter pointers both ways, the group naming every point, line and note).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reports/iges_writer.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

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

std::string trimmed(std::string s) {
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

struct IgesWriter : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  IgesState& s = p.IGES_STATE;

  // Writes a file with the two properties and the given points, returns its text.
  std::string file(const std::string& name, const std::vector<std::tuple<std::string, double, double, double>>& points) {
    fio::OpenOptions o;
    o.file = t.dir.file("out.igs");
    o.status = fio::FileStatus::Replace;
    EXPECT_EQ(p.units.open(30, o), 0);
    s.unit = 30;
    s.IGES_TEXT = "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt" + std::string(9, ' ') +
                  "using die Anweisung    \"export,'" + name + "','I', 5\"";
    IGS_ZEILE(p, 1);
    s.IGES_TEXT = "1H,,1H;,17HTARVO IGES-Export," + std::to_string(name.size()) + "H" + name +
                  ",29HTARVO  - Version  7.07.07-W  ,29HTARVO  - Version  7.07.07-W  ,32,75,6,75,15,,1.,2,2HMM,1000,1.,"
                  "13H150305.090503,0.0001,200000.,19HTarvo beam-line CAD,,9,0,13H150305.090503,";
    IGS_ZEILE(p, 2);
    s.IGES_TEXT = "406,1,17HTARVO-System -BB-,0,0,";
    DE_PREP(p, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 15, "", 0);
    IGS_ZEILE(p, 4);
    s.IGES_TEXT = "406,2,2.E5,2.E5,0,0,";
    DE_PREP(p, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 16, "", 0);
    IGS_ZEILE(p, 4);
    int flag = -1;
    s.POINT_COLOUR = 3;
    for (const auto& [label, x, y, z] : points) EINTRAG_PUNKT(p, label, x, y, z, flag);
    IGS_ZEILE(p, 5);
    p.units.close(30);
    return t.dir.read("out.igs");
  }
};

TEST_F(IgesWriter, AFileOfPointsLinesAndNotesIsWellFormed) {
  IgesFile f(file("bb.igs", {{"QF1", 0, 0, 0}, {"", 1500, 0, 0}, {"", 1500, 0, 0}, {"D1-LONG-LABEL-16", 2500.25, -23.25, 0}, {"", 3000, 0, 0}}));
  f.check_group();
  EXPECT_TRUE(f.faults.empty()) << ::testing::PrintToString(f.faults);
  EXPECT_EQ(f.start.substr(0, 72), "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt         ");
  EXPECT_EQ(f.start.substr(72, 19), "using die Anweisung");
  EXPECT_EQ(f.global.substr(f.global.find_last_not_of(' '), 1), ";");
  std::map<int, int> per_type;
  for (const auto& [k, e] : f.entities) ++per_type[e.type];
  EXPECT_EQ(per_type[116], 5);
  EXPECT_EQ(per_type[110], 3);  // no line to the repeated point, none to the first
  EXPECT_EQ(per_type[212], 2);
  EXPECT_EQ(per_type[402], 1);
  const Entity& first = f.entities.at(5);
  EXPECT_EQ(first.params, "116,0.,0.,0.,0,0,0;");
  EXPECT_EQ(first.label, "QF1");
  EXPECT_EQ(first.subscript, 1);
  EXPECT_EQ(first.colour, 3);
  const Entity& note = f.entities.at(7);
  EXPECT_EQ(note.params, "212,1,4,2000.,500.,19,,1.5708,0,0,0.,0.,0.,4H QF1,0,0;");
  bool long_label = false;
  for (const auto& [k, e] : f.entities) long_label |= e.type == 116 && e.label == "D1-LONG-LABEL-16" && e.subscript == 2;
  EXPECT_TRUE(long_label);
}

TEST_F(IgesWriter, CommasInsideHollerithStringsNeverBreakARecord) {
  const std::string name = std::string(60, 'a') + ",b,c," + std::string(30, 'd') + ".igs";
  IgesFile f(file(name, {{"P,1", 0, 0, 0}}));
  EXPECT_TRUE(f.faults.empty()) << ::testing::PrintToString(f.faults);
  const std::string hollerith = std::to_string(name.size()) + "H" + name + ",";
  EXPECT_NE(f.global.find(hollerith), std::string::npos) << f.global;
  EXPECT_EQ(f.entities.at(7).params, "212,1,4,2000.,500.,19,,1.5708,0,0,0.,0.,0.,4H P,1,0,0;");
}

TEST(IgesDelimiters, HollerithStringsHideTheirCommas) {
  EXPECT_EQ(delimiter_mask("1H,,3Ha,b,5,"), "   d     d d");
  EXPECT_EQ(delimiter_mask("212,1,4H P,1,0;"), "   d d      d d");
}

}  // namespace
}  // namespace tarvo::testing
