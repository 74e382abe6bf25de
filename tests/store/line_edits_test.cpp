// Increments, couplings, positioning, active and passive elements, fringe-field lenses, batch
// insertion, linking and the floor-plan start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/line_fixture.h"
#include "model/active_passive.h"
#include "model/element_commands.h"
#include "model/element_definition.h"
#include "model/element_queries.h"
#include "model/fringe_field_lenses.h"
#include "store/linking.h"
#include "model/parameter_increment.h"
#include "store/positioning.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::LineFixture;

// True only when UNDO_BACK returns a positive count, so ASSERT_TRUE(undo()) stops a test whose
// undo step is missing before any restored values are checked.
struct EditTest : LineFixture {
  bool undo() { return UNDO_BACK(p, 0) > 0; }
};

// Each refusal prints an error and changes nothing: index 1 is reported as element 0, type 13
// takes no increment at all, and an infinite step leaves parameter 5 at 0.01 with UNDO_STATE still
// 0.
TEST_F(EditTest, IncrementRefusals) {
  const int q = add(3, 100, 0.01);
  const int block = add(13, 0, 0, 1);
  IELE(p, 1, 5, 1.0);
  EXPECT_NE(output().find(" +++ Fehler:    0 ist eine unzul"), std::string::npos);
  for (int k : {3, 9, 10, 13, -5}) IELE(p, q, k, 1.0);
  for (const char* number : {"    3 ist", "    9 ist", "    0 ist", "   -5 ist"})
    EXPECT_NE(output().find(number), std::string::npos) << number;
  IELE(p, block, 5, 1.0);
  EXPECT_NE(output().find(" +++ Fehler: Element-Typ   13 kann nicht inkrementiert werden"), std::string::npos);
  IELE(p, q, 5, std::numeric_limits<double>::infinity());
  EXPECT_EQ(table.param(q, 5), 0.01);
  EXPECT_EQ(UNDO_STATE(p), 0);
}

// Parameter 14 adds 100 to q's length and takes 50 from each neighbouring drift (500 to 450),
// scaling the strength by the square root of old over new length: 0.01 × √(200/300) ≈ 0.008165.
// The opposite-sense partner gets −100 on its own length, and one undo restores all four lengths.
TEST_F(EditTest, IncrementKeepsGeometryAndFollowsTheCoupledPartner) {
  const int d1 = drift(500);
  const int q = add(3, 200, 0.01, 0, "", 0);
  const int d2 = drift(500);
  const int partner = add(3, 100, 0.02);
  KORELE(p, q, -(partner - 2));  // opposite sense: the partner's user number negated plus 1
  IELE(p, q, 14, 100);
  EXPECT_EQ(table.param(q, 4), 300.0);
  EXPECT_EQ(table.param(d1, 4), 450.0);
  EXPECT_EQ(table.param(d2, 4), 450.0);
  EXPECT_NEAR(table.param(q, 5), 0.01 * std::sqrt(200.0 / 300.0), 1e-15);
  EXPECT_EQ(table.param(partner, 4), 0.0 + 100 - 100);  // the partner gets −100 on its length
  EXPECT_TRUE(p.CALC_CONTROL.MATRICES_STALE);
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.param(q, 4), 200.0);
  EXPECT_EQ(table.param(d1, 4), 500.0);
  EXPECT_EQ(table.param(partner, 4), 100.0);
  // An increment of 0 changes nothing and closes no step.
  p.CALC_CONTROL.MATRICES_STALE = false;
  IELE(p, q, 5, 0.0);
  EXPECT_FALSE(p.CALC_CONTROL.MATRICES_STALE);
  EXPECT_EQ(UNDO_STATE(p), 2);
}

TEST_F(EditTest, PoleFaceChainSharesABendIncrementByAngle) {
  int faces[3], dipoles[3];
  const double angles[3] = {10, 20, 30};
  for (int k = 0; k < 3; ++k) {
    drift(100);
    faces[k] = add(7, 0, 1000);
    dipoles[k] = add(5, angles[k], 1000, 0, "B");
  }
  VARUS(p);
  auto bend = [&](int k) {
    double dphi = 0;
    D_KWIN(p, dipoles[k], dphi);
    return dphi;
  };
  IELE(p, faces[0], 8, 0.06);
  EXPECT_NEAR(bend(0), 0.01, 1e-12);
  EXPECT_NEAR(bend(1), 0.02, 1e-12);
  EXPECT_NEAR(bend(2), 0.03, 1e-12);
  IELE(p, faces[1], 8, 0.05);
  EXPECT_NEAR(bend(0), 0.01, 1e-12);
  EXPECT_NEAR(bend(1), 0.04, 1e-12);
  EXPECT_NEAR(bend(2), 0.06, 1e-12);
  const double radius = table.param(faces[0], 5);
  IELE(p, faces[0], 5, 2.0);
  EXPECT_EQ(table.param(faces[0], 5), radius + 2.0);
  EXPECT_NEAR(bend(1), 0.04, 1e-12);
}

// Codes are 500 plus the partner's index for the same sense and 500 minus it for the opposite
// sense: user numbers 3 and 7 are indices 4 and 8, so +7 gives 508 and 504, and −7 gives 492 and
// 496.
TEST_F(EditTest, CouplingCodesOfKore) {
  while (table.count < 400) drift(1);
  kore_command(p, 3, 7, true);
  EXPECT_EQ(table.coupling(4), 508);
  EXPECT_EQ(table.coupling(8), 504);
  kore_command(p, 3, -7, true);
  EXPECT_EQ(table.coupling(4), 492);
  EXPECT_EQ(table.coupling(8), 496);
  kore_command(p, 3, -1, true);
  EXPECT_EQ(table.coupling(4), 498);
  EXPECT_EQ(table.coupling(2), 496);
  // Each pair is refused with code 129: a zero on either side, an element paired with itself in
  // either sense, and 396 with 2.
  for (auto [a, b] : {std::pair{0.0, 5.0}, {3.0, 0.0}, {3.0, 3.0}, {3.0, -3.0}, {396.0, 2.0}})
    EXPECT_EQ(kore_command(p, a, b, true), 129) << a << "," << b;
  EXPECT_NE(output().find(" +++ Fehler: falsche Element-Nr"), std::string::npos);
  EXPECT_EQ(kore_command(p, 395, 2, true), 0);
}

// front, q and back are indices 5, 6 and 7, so q's user number is 5. A shift of 50 moves length
// from back to front; 250 exceeds back's 200 and is cut to it with code 297 and a warning, while
// the call without the two true flags leaves back at −50.
TEST_F(EditTest, PositioningBetweenDrifts) {
  for (int n = 1; n <= 3; ++n) drift(100);
  const int front = drift(300);
  const int q = add(3, 100, 0.01);
  const int back = drift(200);
  const int user = q - 1;
  EXPECT_EQ(posi_command(p, user, user, 50, 1, true, true), 0);
  EXPECT_EQ(table.param(front, 4), 350.0);
  EXPECT_EQ(table.param(back, 4), 150.0);
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.param(front, 4), 300.0);
  EXPECT_EQ(table.param(back, 4), 200.0);
  EXPECT_EQ(posi_command(p, user, user, 250, 1, true, true), 297);
  EXPECT_EQ(table.param(back, 4), 0.0);
  EXPECT_NE(output().find(" --- Warnung: Positionsverschiebung wurde begrenzt."), std::string::npos);
  undo();
  posi_command(p, user, NO_VALUE, 250, 0, false, false);
  EXPECT_EQ(table.param(back, 4), -50.0);
  undo();
  EXPECT_EQ(posi_command(p, user, user, -400, 1, true, true), 297);
  EXPECT_EQ(table.param(front, 4), 0.0);
  EXPECT_EQ(table.param(back, 4), 500.0);
  undo();
  EXPECT_EQ(posi_command(p, 0, 0, 10, 1, true, true), -1);
  EXPECT_NE(output().find(" kommt in diesem System nicht vor"), std::string::npos);
  EXPECT_EQ(posi_command(p, user, user, NO_VALUE, 1, true, true), -1);
  EXPECT_EQ(table.param(front, 4), 300.0);
  // With the front drift and the three before it retyped to 5, no drift precedes q to take the
  // shift, and POSI returns 296.
  table.type(front) = 5;
  table.type(front - 1) = 5;
  table.type(front - 2) = 5;
  table.type(front - 3) = 5;
  EXPECT_EQ(POSI(p, q, q, 10, 0), 296);
}

// Passive negates the type code and active restores the sign; type 38 stays 38. Filter 21 with
// subtype 3 catches the element added with −3 but not the one with 4, and type filter −2 catches
// all but type 2, so d stays 2 while q becomes −3.
TEST_F(EditTest, ActiveAndPassiveWithFilters) {
  const int d = drift(1);
  const int sext = add(21, 0, 0, -3);
  const int oct = add(21, 0, 0, 4);
  const int q = add(3, 1, 0, 5);
  const int attribute = add(38);
  busy_lazy_command(p, true, 1, 100, NO_VALUE, 0, false);
  for (int e : {d, sext, oct, q}) EXPECT_LT(table.type(e), 0) << e;
  EXPECT_EQ(table.type(attribute), 38);
  ASSERT_TRUE(undo());
  for (int e : {d, sext, oct, q}) EXPECT_GT(table.type(e), 0) << e;

  busy_lazy_command(p, true, 1, 100, 21, 3, true);
  EXPECT_EQ(table.type(sext), -21);
  EXPECT_EQ(table.type(oct), 21);
  busy_lazy_command(p, false, 1, 100, 21, 0, false);  // the subtype filter 3 is remembered
  EXPECT_EQ(table.type(sext), 21);
  busy_lazy_command(p, true, 1, 100, -2, 0, false);
  EXPECT_EQ(table.type(d), 2);
  EXPECT_EQ(table.type(q), -3);
  busy_lazy_command(p, false, 1, 100, 3, 7, true);  // no subtype filter for quadrupoles
  EXPECT_EQ(table.type(q), 3);

  // Saving and switching off, then restoring, gives every element its exact code back.
  table.type(oct) = -21;
  std::vector<int> before;
  for (int e = 2; e <= table.count; ++e) before.push_back(table.type(e));
  BUSLAZ(p, 2, table.count, SAVE_AND_SWITCH_OFF, 0, 0, true);
  for (int e = 2; e <= table.count; ++e) EXPECT_LT(table.type(e), 0);
  BUSLAZ(p, 2, table.count, RESTORE_SAVED, 0, 0, true);
  for (int e = 2; e <= table.count; ++e) EXPECT_EQ(table.type(e), before[static_cast<std::size_t>(e - 2)]);
}

TEST_F(EditTest, FringeFieldLensesAreInsertedAndRemovedAgain) {
  const int d1 = drift(500);
  const int q = add(3, 400, 0.02, 0, "QF");
  table.param(q, 6) = 100;
  table.param(q, 7) = 7;
  const int d2 = drift(500);
  const int tail = drift(30);
  p.CALC_CONTROL.END_ELEMENT = q;
  // Users 1 to 4 span d1 to tail. The four elements become twelve: q's 400 shrink to 300 in the
  // middle with a quadrupole section on each side, each long drift falls to 450, the outer lenses
  // get the negated strength −0.02, and the first section keeps q's parameters 6 and 7.
  EXPECT_EQ(qurf_command(p, d1 - 1, tail - 1, 1), 0);
  EXPECT_EQ(table.count, 13);
  // Drift, outer lens, drift section, quadrupole section, inner lens, quadrupole, and the mirror image.
  const int types[12] = {2, 21, 2, 3, 21, 3, 21, 3, 2, 21, 2, 2};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(table.type(2 + k), types[k]) << k;
  EXPECT_EQ(table.param(2, 4), 450.0);
  EXPECT_EQ(table.param(7, 4), 300.0);
  EXPECT_EQ(table.param(3, 5), -0.02);
  EXPECT_EQ(table.param(6, 5), 0.02);
  EXPECT_EQ(table.param(5, 6), 100.0);
  EXPECT_EQ(table.param(5, 7), 7.0);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 11);  // the outer lens of the exit group
  EXPECT_EQ(UNDO_STATE(p), 0);
  qurf_command(p, 1, 20, 1);  // a second insertion finds every quadrupole next to a lens
  EXPECT_EQ(table.count, 13);
  qurf_command(p, 1, 20, NO_VALUE);  // no mode: removal
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table.param(2, 4), 500.0);
  EXPECT_EQ(table.param(3, 4), 400.0);
  EXPECT_EQ(table.param(4, 4), 500.0);
  EXPECT_EQ(table.label(3).trimmed(), "QF");
  EXPECT_EQ(table.subtype(3), 1);  // the quadrupole section's codes
  (void)d2;

  table.count = MAX_ELEMENTS - 3;
  // With only three free places the insertion returns 157 and adds nothing.
  EXPECT_EQ(qurf_command(p, 1, 5, 1), 157);
  EXPECT_EQ(table.count, MAX_ELEMENTS - 3);
  EXPECT_NE(output().find(" +++ Fehler: zu wenig Platz f"), std::string::npos);
}

// Mode 1 only collects; mode 0 puts the batch behind the last element and makes the new last one
// the end element, with 3.9 becoming type 3, the stale name and text at slot 11 blanked, and
// UNDO_STATE back at 0 although a step was closed before.
TEST_F(EditTest, BatchInsertionBehindTheEndElement) {
  for (int n = 2; n <= 10; ++n) drift(1);
  table.ELEMENT_NOMEN[11] = "STALE";
  table.ELEMENT_TEXT[11].xl = "old";
  UNDO_MERK(p, UNDO_PARAMETER, 1, 2);
  UNDO_CLOSE(p);
  int mode = 1;
  INPELE(p, mode, "Q", {0, 3.9, 0, 200, 0.5, 0, 0, NO_VALUE});
  INPELE(p, mode, "B", {0, 5, 0, 10, 0, 0, 0, NO_VALUE});
  INPELE(p, mode, "G", {0, 37, 0, 0, 0, 0, 0, 2.5});
  EXPECT_EQ(table.count, 10);  // still collected above the line
  mode = 0;
  INPELE(p, mode, "", {});
  EXPECT_EQ(table.count, 13);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 13);
  EXPECT_EQ(table.type(11), 3);
  EXPECT_NEAR(table.param(11, 5), 0.05, 1e-15);
  EXPECT_EQ(table.param(12, 5), 0.1);
  EXPECT_EQ(table.param(13, 8), 2.5);
  EXPECT_TRUE(table.ELEMENT_NOMEN[11].is_blank());
  EXPECT_TRUE(table.ELEMENT_TEXT[11].xl.is_blank());
  EXPECT_EQ(UNDO_STATE(p), 0);

  // With the end element before the last element the batch is moved behind it.
  p.CALC_CONTROL.END_ELEMENT = 6;
  mode = 1;
  INPELE(p, mode, "NEW", {0, 2, 0, 5, 0, 0, 0, NO_VALUE});
  // The open batch's limit lies halfway between the 13 used places and MAX_ELEMENTS; on closing,
  // the element lands right behind end element 6.
  EXPECT_EQ(p.MODEL_STATE.batch_limit, (13 + MAX_ELEMENTS) / 2);
  mode = 0;
  INPELE(p, mode, "", {});
  EXPECT_EQ(table.label(7).trimmed(), "NEW");
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 7);
  EXPECT_EQ(table.count, 14);
}

// A stored system record as the library file holds it: element count, parameter block, code
// block, version word and label entries.
void store_system(Program& p, int slot, std::string_view name, int m) {
  p.SYSTEM_LIBRARY_DIRECTORY.SLOT_COUNT = 1;
  p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[static_cast<std::size_t>(slot)] = name;
  ResultBuffer& b = p.RESULT_BUFFER;
  auto word_float = [&](int w, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    b.set_word(w, bits);
  };
  auto word_text = [&](int w, const char* four) {
    std::uint32_t bits;
    std::memcpy(&bits, four, 4);
    b.set_word(w, bits);
  };
  // For m = 6 the layout is: count at word 85, parameters 86 to 109, codes 110 to 133, version
  // 204, label count 239, labelled element 240, label text 241 to 242.
  b.set_word(85, static_cast<std::uint32_t>(m));
  for (int r = 1; r <= m; ++r) {
    const int a = 86 + 4 * (r - 1);
    const int c = 86 + 4 * m + 4 * (r - 1);
    word_float(a, 0.01f * r);
    word_float(a + 1, 100.0f * r);
    // Record 4 is type 14, and its first two parameter words are overwritten with the eight
    // characters of its second text.
    b.set_word(c, r == 4 ? 14u : 2u);
    b.set_word(c + 1, 0);
    if (r == 4) {
      word_text(a, "BLOC");
      word_text(a + 1, "K1  ");
    }
  }
  b.set_word(8 * m + 156, 510u << 16);
  b.set_word(8 * m + 191, 1);
  b.set_word(8 * m + 192, 3);
  word_text(8 * m + 193, "LAB3");
  word_text(8 * m + 194, "    ");
  b.set_tag("LINK    ");
  p.MODEL_STATE.link_source = LinkSource::Library;
  p.MODEL_STATE.link_number = slot;
  p.MODEL_STATE.link_entry_count = m;
  p.MODEL_STATE.link_label_count = 1;
  p.MODEL_STATE.link_label_word = 8 * m + 192;
}

// E is index 3; with the count raised to 5, the four appended elements replace indices 4 and 5 and
// the count ends at 7, not 9. Stored element 2 brings length 200 (100 × 2), element 3 the label
// LAB3 but no name, and element 4 type 14 with second text BLOCK1.
TEST_F(EditTest, LinkAppendsStoredElementsBehindTheEndElement) {
  drift(1);
  const int E = drift(1);
  table.count = 5;
  table.clear_element(4);
  table.ELEMENT_NOMEN[4] = "OLDDEVICE";
  store_system(p, 1, "ABCD", 6);
  UNDO_MERK(p, UNDO_PARAMETER, 1, 2);
  UNDO_CLOSE(p);
  LinkArguments args;
  args.is_text[0] = true;
  args.text[0] = "abcd";
  args.value[1] = 1;
  args.value[2] = 4;
  EXPECT_EQ(link_command(p, args), 0);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, E + 4);
  EXPECT_EQ(table.count, E + 4);
  EXPECT_EQ(table.param(E + 1, 4), static_cast<double>(200.0f));  // stored element 2 (user 1)
  EXPECT_EQ(table.label(E + 2).trimmed(), "LAB3");
  EXPECT_TRUE(table.ELEMENT_NOMEN[E + 2].is_blank());
  EXPECT_EQ(table.type(E + 3), 14);
  EXPECT_EQ(table.second_text(E + 3).trimmed(), "BLOCK1");
  EXPECT_EQ(UNDO_STATE(p), 0);

  // A label for the last element; a range beyond the stored system is cut at its end.
  args.is_text[2] = true;
  args.text[2] = "LAB3";
  args.value[1] = 0;
  EXPECT_EQ(LINK(p, args), 0);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, E + 6);
  args.is_text[2] = false;
  args.value[2] = 50;
  args.value[1] = 5;
  // Users 5 to 50 are cut at the sixth and last stored element, so one element is appended.
  EXPECT_EQ(LINK(p, args), 0);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, E + 7);

  // Nothing to append: the failure is reported and the undo journal kept.
  UNDO_MERK(p, UNDO_PARAMETER, 1, 2);
  UNDO_CLOSE(p);
  p.CALC_CONTROL.END_ELEMENT = MAX_ELEMENTS;
  // With END_ELEMENT at MAX_ELEMENTS, code 120 and the warning come back, and the closed step
  // stays in the journal.
  EXPECT_EQ(link_command(p, args), 120);
  EXPECT_NE(output().find(" --- Warnung: es waren keine Elemente zu kopieren"), std::string::npos);
  EXPECT_EQ(UNDO_STATE(p), 1);

  args.text[0] = "NONE";
  EXPECT_EQ(link_command(p, args), 119);
  args.is_text[0] = false;
  args.value[0] = 7;
  EXPECT_EQ(link_command(p, args), 119);  // no card file
  args.value[0] = 0;
  EXPECT_EQ(link_command(p, args), 120);
}

TEST_F(EditTest, StartMarkerPlacement) {
  drift(100);
  const int marker = add(16, 0, 0, 4);
  table.param(marker, 4) = 10;
  table.param(marker, 5) = 20;
  // The element is at (110, 20) heading 0: impose X = 200 only.
  place_start_marker(p, marker, 110, 20, 0, 200, 999, 0, decode_impose(1));
  EXPECT_EQ(table.param(marker, 4), 100.0);
  EXPECT_EQ(table.param(marker, 5), 20.0);
  // Turning by 90 degrees: parameter 4 := X − dy, parameter 5 := Y + dx.
  place_start_marker(p, marker, 190, 20, 0, 500, 600, M_PI / 2, decode_impose(-111));
  EXPECT_NEAR(table.param(marker, 4), 500.0, 1e-9);
  EXPECT_NEAR(table.param(marker, 5), 690.0, 1e-9);
  EXPECT_NEAR(table.param(marker, 6), 90.0, 1e-9);
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.param(marker, 4), 100.0);
  EXPECT_EQ(table.param(marker, 6), 0.0);

  // Without a start marker one is made at the start and placed from the floor walk.
  table.count = 1;
  drift(100);
  // WOHIN returns 1 after inserting a type-16 element labelled " -locus-" at index 2, ahead of the
  // drift.
  EXPECT_EQ(WOHIN(p, 2, 0, 0, 0, 1), 1);
  EXPECT_EQ(table.type(2), 16);
  EXPECT_EQ(table.label(2).trimmed(), " -locus-");
}

}  // namespace
}  // namespace tarvo
