// The per-element access MAG_WERT by pass, device mode, edition and kind; the element side of the
// dispatcher (write and send per type, the third edition's sign, the magnitude switch, slits); the
// punch record of INQU; the stripper macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "interp/file_slots.h"
#include "interp/path_names.h"
#include "machine_fixture.h"
#include "model/constants.h"
#include "model/field_values.h"
#include "online/device_access.h"
#include "online/value_transfer.h"
#include "platform/fio/internal_file.h"

namespace tarvo::testing {
namespace {

using ValueAccess = MachineFixture;

// Drives MAG_WERT through cases of edition, device mode, pass, direction and value kind. It then
// feeds the dispatcher's write_step and send_values per element type, checks the punch record
// SEND_MAG writes and the stripper macro file, and checks the line-per-element reports of the
// fourth edition's layer. The dispatcher tests fill p.ONLINE_STATE.dispatcher before write_step,
// and send_values then reads what write_step stored for the element.
struct AccessCase {
  int edition;
  int mode;
  int pass;  // 0 none, 1 started for reading, 2 started for writing
  bool write;
  // The value kind going in, which MAG_WERT may change through its reference.
  int kind;
  const char* name;
  // The status MAG_WERT must return.
  int status;
  int kind_after;
};

TEST_F(ValueAccess, MagWertByPassModeEditionAndKind) {
  // A kind of 0 read in a started pass comes back as kind 2, and kinds 3 and 4 stay as they are.
  // Edition 3 in mode 1 reads without a pass (0) but gives 8 for a write. Edition 4 gives 13.
  const AccessCase cases[] = {
      {1, 1, 0, false, 1, "Q1", 13, 1}, {1, 1, 1, false, 1, "Q1", 0, 2},  {1, 1, 1, false, 2, "Q1", 0, 2},
      {1, 1, 1, false, 0, "Q1", 0, 2},  {1, 1, 1, false, 3, "G1", 0, 3},  {1, 1, 1, false, 4, "S1L", 0, 4},
      {1, 1, 1, true, 1, "Q1", 7, 1},   {1, 1, 2, true, 1, "Q1", 1, 1},   {1, 3, 0, false, 1, "Q1", 10, 1},
      {1, 3, 0, false, 1, "", 11, 1},   {1, 3, 2, true, 1, "Q1", 1, 1},   {3, 1, 0, false, 1, "", 11, 1},
      {3, 1, 0, false, 1, "-", 11, 1},  {3, 1, 0, false, 1, "Q1", 0, 1},  {3, 1, 0, true, 1, "Q1", 8, 1},
      {3, 3, 0, false, 1, "Q1", 10, 1}, {4, 1, 0, false, 1, "Q1", 13, 1},
  };
  for (const AccessCase& c : cases) {
    p.SETTINGS_VARIABLES.xversion = c.edition;
    p.SETTINGS_VARIABLES.devicemode = c.mode;
    // Ending the pass and clearing active means each case starts without a pass left over from the
    // previous one.
    MAG_WERT_END(p);
    p.ONLINE_STATE.pass.active = false;
    // MAG_WERT_INIT returns 3 in the third edition and 2 otherwise, whether started for reading or
    // for writing.
    if (c.pass != 0) EXPECT_EQ(MAG_WERT_INIT(p, 0, c.pass == 2), c.edition == 3 ? 3 : 2);
    // The nines show which entries MAG_WERT actually wrote.
    float values[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    int kind = c.kind;
    EXPECT_EQ(MAG_WERT(p, c.name, 0, 0, values, kind, c.write), c.status)
        << c.edition << " " << c.mode << " " << c.pass << " " << c.write << " " << c.kind << " " << c.name;
    EXPECT_EQ(kind, c.kind_after) << c.edition << " " << c.kind;
    // A slit read (kind 4) puts 0 in the first entry. Other successful reads leave the second
    // entry at 9.
    if (c.kind == 4 && c.status == 0) EXPECT_EQ(values[0], 0.0f);
    if (c.status == 0 && c.kind != 4) EXPECT_EQ(values[1], 9.0f);
  }
}

TEST_F(ValueAccess, AValueFileGivesNineWhileItHasLinesAndOnlyInsideTheProgramFolder) {
  t.dir.write("values.txt", "1\n");
  p.SETTINGS_VARIABLES.xversion = 1;
  float values[10] = {};
  int kind = 1;
  // The first read takes the file's only line and gives 9. The next finds no line left and gives
  // 10.
  EXPECT_EQ(MAG_WERT(p, "values.txt", 0, 0, values, kind, false), 9);
  EXPECT_EQ(MAG_WERT(p, "values.txt", 0, 0, values, kind, false), 10);
  // A sibling file whose path begins with the folder's path still counts as outside and gives 10.
  const std::filesystem::path outside = t.dir.path.string() + ".outside.txt";
  { std::ofstream(outside) << "1\n"; }
  EXPECT_EQ(MAG_WERT(p, outside.string(), 0, 0, values, kind, false), 10);
  std::filesystem::remove(outside);
  EXPECT_EQ(MAG_WERT(p, "../x.txt", 0, 0, values, kind, false), 10);
}

struct TransferCase {
  int edition;
  bool magnitude;
  float read;      // value read (kind 1 for the quadrupole)
  double gradient;  // T/m at 1 Tm written
  double sent;      // V1 sent back
};

TEST_F(ValueAccess, WriteAndSendPerTypeWithTheSignOfTheThirdEditionAndTheMagnitudeSwitch) {
  const int q = add(3, 200.0, 0.001, 0, "Q1");
  const int m = add(21, 0.0, 0.0, 1, "M1");
  const int s = add(22, 0.0, 0.0, 1, "S1");
  for (int e : {q, m, s}) p.ELEMENT_RECORD2[e].momentum = 0.5;
  // Edition 3 flips the written gradient, 2.5 to −2.5, while V1 sent stays 0.5 in every case.
  const TransferCase cases[] = {{1, false, 0.5f, 2.5, 0.5}, {3, false, 0.5f, -2.5, 0.5}, {1, true, 0.5f, 2.5, 0.5}};
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  // u converts ELTES to the gradient at 1 Tm that the field comment describes.
  const double u = 1.0 / RIGIDITY_FACTOR;
  for (const TransferCase& c : cases) {
    p.SETTINGS_VARIABLES.xversion = c.edition;
    // This flag turns on the magnitude switch, under which V2 sent is never negative.
    p.RUN_FLAGS.MARK753_SEEN = c.magnitude;
    d.element = q;
    d.type = 3;
    d.parts = 1;
    d.length_sum = 200.0;
    d.property = 1;
    d.values[0] = c.read;
    write_step(p);
    EXPECT_NEAR(ELTES(p, q, u), c.gradient, 1e-9) << c.edition;
    const SendValues v = send_values(p, q);
    EXPECT_TRUE(v.sends);
    EXPECT_NEAR(v.v1, c.sent, 1e-6) << c.edition;
    if (c.magnitude) EXPECT_GE(v.v2, 0.0f);
  }
  // A multipole split into two parts takes V1 / n and sends n × V1; in edition 3 a multipole's
  // value has the opposite sign in the element table, a skew multipole's the same.
  p.SETTINGS_VARIABLES.xversion = 3;
  p.RUN_FLAGS.MARK753_SEEN = false;
  for (int e : {m, s}) {
    d.element = e;
    d.type = p.ELEMENT_TABLE.type(e);
    d.parts = 2;
    d.length_sum = 0.0;
    d.property = 1;
    // 0.004 over two parts writes 0.002 per part, negated for the type-21 multipole in edition 3.
    // The send gives back 2 × 0.002 = 0.004.
    d.values[0] = 0.004f;
    write_step(p);
    EXPECT_NEAR(ELTES(p, e, u), e == m ? -0.002 : 0.002, 1e-9) << e;
    EXPECT_NEAR(send_values(p, e).v1, 0.004, 1e-7) << e;
  }
}

TEST_F(ValueAccess, SlitJawsAndPoleFacesAndMonitorsSendNothing) {
  const int h = add(17, 0.0, 0.0, 0, "SH");
  const int v = add(18, 0.0, 0.0, 0, "SV");
  const int face = add(7, 0.0, 0.0, 0, "F1");
  const int mon = add(29, 0.0, 0.0, 0, "G1");
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  p.SETTINGS_VARIABLES.xversion = 1;
  for (int e : {h, v}) {
    d.element = e;
    d.type = p.ELEMENT_TABLE.type(e);
    d.values[0] = 25.0f;
    d.values[1] = 30.0f;
    write_step(p);
  }
  // Jaw readings of 25 and 30 are stored scaled by 0.1. Type 17 negates the first jaw and type 18
  // the second.
  EXPECT_DOUBLE_EQ(table.param(h, 6), -2.5);
  EXPECT_DOUBLE_EQ(table.param(h, 7), 3.0);
  EXPECT_DOUBLE_EQ(table.param(v, 6), 2.5);
  EXPECT_DOUBLE_EQ(table.param(v, 7), -3.0);
  for (int e : {h, face, mon}) EXPECT_FALSE(send_values(p, e).sends) << e;
}

TEST_F(ValueAccess, PunchRecordOfAQuadrupole) {
  const int q = add(3, 200.0, 0.001, 0, "QP1");
  p.ELEMENT_RECORD2[q].momentum = 0.3;
  ELTESS(p, q, 0.3, 5.0);
  int unit = 0;
  // Closing the slot below must happen before the file is read back.
  INIT_SETNAME(p, SLOT_OUTPUT_FILE, t.dir.file("punch"), unit);
  SEND_MAG(p, q, " ");
  INIT_CLOSE(p, SLOT_OUTPUT_FILE);
  const std::string text = t.dir.read("punch");
  ASSERT_GE(text.size(), 51u) << text;
  // The name ends at column 17, followed by the value 1.0 in E format. The newline at index 51
  // fixes the record length.
  EXPECT_EQ(text.substr(0, 34), "              QP1   0.10000000E+01");
  EXPECT_EQ(text.find('\n'), 51u);
}

TEST_F(ValueAccess, StripperMacroRecords) {
  auto& P = p.INTERFACE_STATE.DVM_PARAMS;
  // These parameters become fields 5, 6 and 7 of the KELE lines in the macro.
  P[E_MEBT] = 7.0;
  P[A0_POSTSTRIP] = 12.0;
  P[Q_POSTSTRIP] = 6.0;
  p.PATH_NAMES.slot[PATH_MACRO_FOLDER] = t.dir.path.string() + "/";
  STRIPPER2MAK(p, "I1UF1   ");
  EXPECT_EQ(t.dir.read("Stripper.MAK"),
            " KELE,'I1UF1',5,    7.00000000\n"
            "               ,6,   12.00      \n"
            "               ,7,    6.00       ,*\n");
  // I1UF2 writes no record and prints that there is no MEBT stripper.
  STRIPPER2MAK(p, "I1UF2   ");
  EXPECT_NE(t.output().find("Kein MEBT-Stripper, gleiche Strahlparameter"), std::string::npos);
}

TEST_F(ValueAccess, TheFourthEditionsLayerReportsEachElementItCannotServe) {
  add(3, 200.0, 0.001, 0, "QP1");
  const int unnamed = add(3, 200.0, 0.001, 0, "");
  add(29, 0.0, 0.0, 0, "G1");
  add(1, 500.0, 0.0, 0, "");
  const int last = p.ELEMENT_TABLE.count - 1;
  struct Case {
    int edition;
    int action;
    std::vector<std::string> lines;
  };
  // Each line is stamped with date and time; an element without a name has no nomenclature.
  auto no_name = [&](const char* hook) {
    // The element number is formatted as I4, as the layer prints it.
    return "> Error: on " + std::string(hook) + ", element nr " + fio::format_record("(I4)", {unnamed}) + " has no nomenclature";
  };
  const Case cases[] = {
      {4, 1, {"09:05:03> Error: on readMagnet(QP1), not supported", no_name("readMagnet")}},
      {4, 2, {"> Error: on writeMagnet(QP1), not supported", no_name("writeMagnet")}},
      {4, 5, {"> Error: on readPosition(G1), not supported"}},
      {4, 7, {"> Error: on readMagnet(QP1), not supported", no_name("readMagnet"), "> Error: on readPosition(G1), not supported"}},
      {2, 3, {"> Error: Vazuva_zilt called, but xversion=   2"}},
  };
  for (const Case& c : cases) {
    p.SETTINGS_VARIABLES.xversion = c.edition;
    const std::size_t before = output().size();
    // VAZUVA_ZILT returns the action passed in, in every case here.
    EXPECT_EQ(VAZUVA_ZILT(p, 1, last, 0, 0, c.action), c.action);
    const std::string shown = output().substr(before);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // The search resumes from the last hit, so the lines must appear in this order.
      at = shown.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.action << ": " << line << "\n" << shown;
    }
    // One newline per expected line rules out any extra report.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), static_cast<long>(c.lines.size())) << shown;
  }
}

}  // namespace
}  // namespace tarvo::testing
