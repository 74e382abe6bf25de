// The per-element listing and records of engine runs, column by column as the worked examples
// give them: the envelope listing of request mode 2, the optics records of request mode 6, the
// matrix and external-matrix records of request mode 1, the dump of the external matrices used,
// and the records that TRANS leaves in RESULT_BUFFER.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "interp/language.h"
#include "interp/output_path.h"
#include "optics/beam_transport.h"
#include "optics/element_listing.h"
#include "optics/optics_line.h"
#include "optics/symbolic_terms.h"
#include "platform/fio/internal_file.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;

struct Listing : OpticsLine {
  std::vector<std::string> protocol;  // records written to the protocol unit
  Listing() {
    p.units.connect_sink(2, [this](std::string_view record) { protocol.emplace_back(record); });
    start_beam(10.0, 10.0, 4.0, 9.0);
  }
  int run_request(int mode) {
    c.REQUEST_MODE = mode;
    const int status = run();
    c.REQUEST_MODE = 0;
    return status;
  }
  // Characters first..last (1-based, inclusive) of a record.
  static std::string columns(const std::string& record, std::size_t first, std::size_t last) {
    if (record.size() < first) return {};
    return record.substr(first - 1, last - first + 1);
  }
};

TEST_F(Listing, EnvelopeListingShowsTheRangeSliceBySlice) {
  c.DIAGRAM_KIND = 2;
  drift(100.0);
  add(2, 300.0, 0.0, 3, "DRIFT-NUMBER");  // three slices, a label of 12 characters
  drift(100.0);
  drift(100.0);
  c.LISTING_FIRST = 3;
  c.LISTING_LAST = 4;
  ASSERT_EQ(run_request(2), 0);
  const std::string out = output();
  EXPECT_THAT(out, HasSubstr("    Nr  Label           z[mm]    x[mm]    -x[mm]    Sollbahn"));
  // x orbit 0 and the half-width sqrt(S11) at the end of each slice.
  auto line = [](int number, const std::string& label, double z, double h) {
    return fio::format_record("(1X,I5,1X,A9,1X,F12.4,2F10.5,F10.5)", {number, std::string_view(label), z, h, -h, 0.0})
        .substr(1);
  };
  EXPECT_THAT(out, HasSubstr("    2 DRIFT-NUM     200.0000"));
  EXPECT_THAT(out, HasSubstr("    2 DRIFT-NUM     300.0000"));
  EXPECT_THAT(out, HasSubstr("    2 DRIFT-NUM     400.0000"));
  EXPECT_THAT(out, HasSubstr("    3               500.0000"));
  EXPECT_THAT(out, ::testing::Not(HasSubstr("600.0000")));
  EXPECT_THAT(out, ::testing::Not(HasSubstr("    1          ")));
  // The line for the end of the three-slice drift, from the beam there.
  const double h = std::sqrt(4.0 + 400.0 * 400.0 * (10.0 * 10.0 * 1e-6) / 4.0);
  EXPECT_THAT(out, HasSubstr(line(2, "DRIFT-NUMBER", 400.0, h)));
}

TEST_F(Listing, CalledElementIsListedUnderItsReferencesLabel) {
  c.DIAGRAM_KIND = 1;
  add(31, 0.0, 0.0, 1);
  const int q = add(3, 100.0, -0.001, 0, "QINBOX");
  add(31);
  add(14, 0.0, 0.0, q - 1, "CALLQ");
  drift(100.0);
  c.LISTING_FIRST = 1;
  c.LISTING_LAST = table.count;
  ASSERT_EQ(run_request(2), 0);
  EXPECT_THAT(output(), HasSubstr("    2 CALLQ         100.0000"));
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("QINBOX")));
  EXPECT_THAT(output(), HasSubstr("    5               200.0000"));
}

TEST_F(Listing, EnvelopeListingHeaderOfKindFiveAndItsProtocolLines) {
  c.DIAGRAM_KIND = 5;
  p.RUN_FLAGS.protocol_switch = -1;
  for (int k = 0; k < 50; ++k) drift(10.0);
  c.LISTING_FIRST = 2;
  c.LISTING_LAST = 50;
  ASSERT_EQ(run_request(2), 0);
  // Kind 5 lists β and the dispersions (the vertical one negated, as drawn below the axis).
  EXPECT_THAT(output(), HasSubstr("    Nr  Label           z[mm]   Beta-x/m  Beta-y/m  D-x/m     -D-y/m\n"));
  ASSERT_GE(protocol.size(), 2u);
  EXPECT_EQ(protocol[0], "     1   49 pmod 5");
  EXPECT_EQ(protocol[1].size(), 261u);
  EXPECT_EQ(protocol[1].substr(0, 33), "     Nr  Label           z[mm]   ");
  // The end of the run copies the last listed line into the protocol.
  EXPECT_EQ(protocol.back().substr(0, 7), "     49");
}

TEST_F(Listing, AnswerStarAtThePagerEndsTheRun) {
  TestProgram typed("*\n");
  Program& q = typed.p();
  select_language(q, 'D');
  INITB(q);
  q.BEAM_STATE.charge_state = 6.0;
  q.BEAM_STATE.mass_number = 12.0;
  q.BEAM_STATE.velocity = 30.0;
  ElementTable& t = q.ELEMENT_TABLE;
  t.count = 1;
  t.type(1) = 16;
  for (int k = 2; k <= 30; ++k) {
    t.count = k;
    t.type(k) = 2;
    t.param(k, 4) = 100.0;
  }
  q.CALC_CONTROL.END_ELEMENT = 30;
  q.CALC_CONTROL.LISTING_FIRST = 1;
  q.CALC_CONTROL.LISTING_LAST = 30;
  q.CALC_CONTROL.REQUEST_MODE = 2;
  ZEILIM_SETPAGE(q, 10, 1);
  VARUS(q);
  ASSERT_EQ(MATRIX(q), 0);
  EXPECT_THAT(typed.output(), HasSubstr(" --- <return> to continue ---"));
  EXPECT_LT(q.BEAM_STATE.path_position, 2900.0);
  EXPECT_EQ(q.ENGINE_RUN_STATE.RESUME_STATE, 0);
}

TEST_F(Listing, OpticsRecordsOfRequestModeSix) {
  drift(1000.0);
  add(2, 500.0, 0.0, 0, "LONGLABEL1");
  ASSERT_EQ(run_request(6), 0);
  ASSERT_EQ(protocol.size(), 7u);  // 2 empty lines, title, empty line, the start's slice record, 2 element records
  EXPECT_EQ(protocol[0], "");
  EXPECT_EQ(protocol[2].substr(5, 14), "         z[mm]");
  const std::string& r = protocol.back();
  EXPECT_EQ(columns(r, 6, 20), "     1500.00000");
  EXPECT_EQ(columns(r, 21, 26), "     2");
  EXPECT_EQ(columns(r, 30, 37), "LONGLABE");
  // beta-x = S11/εx at z = 1500 from a waist of beta 0.4 m: 0.4 + 1.5²/0.4.
  EXPECT_EQ(columns(r, 38, 49), fio::format_record("(F12.5)", {0.4f + 1.5f * 1.5f / 0.4f}));
}

TEST_F(Listing, MatrixRecordAndExternalMatrixDumpOfRequestModeOne) {
  const int m = add(9, 2.0, 0.5);
  table.param(m, 6) = 3.0;
  table.param(m, 7) = 4.0;
  table.link(m) = 150;  // shown as 0: codes of 100 or more are not fit codes
  add(12, 250.0, 0.0, 7);
  add(12, 250.0, 0.0, 3);
  add(12, 250.0, 0.0, 3);
  p.EXTERNAL_MATRICES.at(3, 1, 7) = 0.25;
  ASSERT_EQ(run_request(1), 0);
  auto find = [&](const std::string& text) {
    for (std::size_t k = 0; k < protocol.size(); ++k)
      if (protocol[k].find(text) != std::string::npos) return static_cast<int>(k);
    return -1;
  };
  const int k = find("x-Matrix");
  ASSERT_GE(k, 0);
  const std::string& line1 = protocol[static_cast<std::size_t>(k)];
  const std::string& line2 = protocol[static_cast<std::size_t>(k + 1)];
  EXPECT_EQ(columns(line1, 69, 76), "x-Matrix");
  EXPECT_EQ(columns(line1, 85, 104), "      2.000000000000");
  EXPECT_EQ(columns(line1, 105, 124), "      3.000000000000");
  EXPECT_EQ(columns(line1, 141, 143), "  0");
  EXPECT_EQ(columns(line2, 75, 94), "      0.500000000000");
  EXPECT_EQ(columns(line2, 95, 114), "      4.000000000000");
  EXPECT_GE(find("EXTERNE Matrix Nr.  7  Dummy-L\xe4nge:   250.00000"), 0);
  // The dump: matrix 3 before matrix 7, each once, with its offset column.
  const int d3 = find("          EXTERNE Matrix Nr.  3:");
  const int d7 = find("          EXTERNE Matrix Nr.  7:");
  ASSERT_GE(d3, 0);
  EXPECT_GT(d7, d3);
  EXPECT_EQ(protocol[static_cast<std::size_t>(d3 - 1)], "");
  EXPECT_EQ(protocol[static_cast<std::size_t>(d3 + 1)],
            "      1.0000000000     0.0000000000     0.0000000000     0.0000000000     0.0000000000     0.0000000000"
            "     0.2500000000");
  EXPECT_EQ(find("EXTERNE Matrix Nr.  3:"), d3);
}

TEST_F(Listing, EnvelopeRecordsOfRequestModeThreeAndTheMatrixTerms) {
  add(2, 300.0, 0.0, 2);
  ASSERT_EQ(run_request(3), 0);
  // Six slices per slice of the subtype in request mode 3: the start (subtype 0, one slice) and
  // the 12 of the drift, one record each.
  EXPECT_EQ(record_count(p), 13);
  EXPECT_EQ(p.RESULT_BUFFER.tag(), "TRAN    ");
  const int last = 5 * (record_count(p) - 1);
  EXPECT_EQ(result_slot(p, last + 3), 300.0f);
  EXPECT_EQ(result_slot(p, last + 1), static_cast<float>(std::sqrt(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1))));
  EXPECT_EQ(result_slot(p, last + 2), -static_cast<float>(std::sqrt(p.TRANSFER_MATRICES.CURRENT_BEAM(3, 3))));
  c.TERM_SELECTOR = 2;
  EXPECT_EQ(ARMAT(p, 0), 300.0);
  ARMATT(p);
  EXPECT_EQ(message_text(p, 46).substr(224, 32), " r(1,2)                         ");
  c.TERM_SELECTOR = 150;
  ARMATT(p);
  EXPECT_EQ(ARMAT(p, 0), 0.0);
  EXPECT_EQ(message_text(p, 46).substr(224, 19), "+++ undefiniert +++");
}

TEST_F(Listing, DipoleTypeNamesNameTheirPlaneInBothLanguages) {
  select_language(p, 'E');
  EXPECT_EQ(type_name(p, 5), "dipole x");
  EXPECT_EQ(type_name(p, 6), "dipole y");
  select_language(p, 'D');
  EXPECT_EQ(type_name(p, 5), "Dipol(x)");
  EXPECT_EQ(type_name(p, 6), "Dipol(y)");
}

}  // namespace
}  // namespace tarvo::testing
