// The unit table on real files in a temporary directory: open statuses and their errors,
// sequential records and their positioning, direct access in characters and in words, inquiry,
// scratch files, and units connected to callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio/iostat.h"
#include "platform/fio/unit_table.h"
#include "temp_dir.h"

namespace tarvo::fio {
namespace {

using namespace std::string_view_literals;
using testing::TempDir;

// Reads the file in binary mode, so the tests compare exactly the bytes the unit table wrote, with
// "\n" line ends and no line-end translation.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes in binary mode so that a "\r\n" in the bytes reaches the file unchanged, which the CR-LF
// reading test depends on.
void put_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Sets only the file name and the status. Every other field keeps its default, which
// InquireByUnitAndByFile shows to be sequential, formatted and read-write.
OpenOptions options(const std::string& file, FileStatus status = FileStatus::Unknown) {
  OpenOptions o;
  o.file = file;
  o.status = status;
  return o;
}

// Each test gets a new temporary folder and an empty table. Members are destroyed in reverse order
// of declaration, so units goes before dir.
class UnitTableTest : public ::testing::Test {
protected:
  TempDir dir;
  UnitTable units;
};

TEST_F(UnitTableTest, OpenStatusesAndTheirErrors) {
  const std::string path = dir.file("data.txt");
  // Old on a missing file fails without creating it, so the New that follows can still succeed.
  EXPECT_EQ(units.open(10, options(path, FileStatus::Old)), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(units.open(10, options(path, FileStatus::New)), 0);
  EXPECT_EQ(units.write_record(10, "first"), 0);
  EXPECT_EQ(units.close(10), 0);
  // Once the file exists, New refuses it even though no unit has it open.
  EXPECT_EQ(units.open(10, options(path, FileStatus::New)), ERR_FILE_EXISTS);
  EXPECT_EQ(units.open(10, options(path, FileStatus::Old)), 0);
  std::string line;
  EXPECT_EQ(units.read_record(10, line), 0);
  EXPECT_EQ(line, "first");
  // A file already connected to unit 10 is refused on any other unit.
  EXPECT_EQ(units.open(11, options(path)), ERR_FILE_OPEN_ELSEWHERE);
  EXPECT_EQ(units.open(10, options(path, FileStatus::Replace)), 0);  // reopening the same unit is fine
  EXPECT_EQ(units.close(10), 0);
  EXPECT_EQ(contents(path), "");

  OpenOptions direct = options(dir.file("d.bin"));
  direct.access = Access::Direct;
  EXPECT_EQ(units.open(12, direct), ERR_BAD_OPEN);  // direct access needs a record length
  // Default options have an empty name and are not scratch, so they are refused like the direct
  // open with no record length.
  EXPECT_EQ(units.open(12, OpenOptions{}), ERR_BAD_OPEN);
  OpenOptions named_scratch = options(path, FileStatus::Scratch);
  // A scratch file must not have a name (see ScratchFilesHoldDataUntilClosed, which opens one with
  // "").
  EXPECT_EQ(units.open(12, named_scratch), ERR_BAD_OPEN);
  // A missing parent folder reports not-found, not a bad open.
  EXPECT_EQ(units.open(12, options(dir.file("missing/dir/x.txt"))), ERR_FILE_NOT_FOUND);
}

// "\\" separates folders as "/" does, for every file a unit opens, finds or deletes.
TEST_F(UnitTableTest, BackslashSeparatesFolders) {
  std::filesystem::create_directory(dir.file("sub"));
  const std::string typed = dir.file("sub") + "\\x.txt";
  EXPECT_EQ(units.open(10, options(typed, FileStatus::Replace)), 0);
  EXPECT_EQ(units.write_record(10, "in the folder"), 0);
  EXPECT_EQ(units.close(10), 0);
  EXPECT_EQ(contents(dir.file("sub/x.txt")), "in the folder\n");
  // No file whose name literally contains the backslash was created.
  EXPECT_FALSE(std::filesystem::exists(typed));
  EXPECT_TRUE(units.inquire_file(typed).exists);
  EXPECT_EQ(units.open(10, options(typed, FileStatus::Old)), 0);
  EXPECT_EQ(units.close(10, CloseMode::Delete), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("sub/x.txt")));
}

TEST_F(UnitTableTest, UnitNumbersOutsideTheTableAndUnopenedUnits) {
  // Both -1 and 100 lie outside the table, so every call fails the same way and inquire reports
  // nothing.
  for (const int unit : {-1, 100}) {
    EXPECT_EQ(units.open(unit, options(dir.file("x"))), ERR_UNIT_RANGE);
    EXPECT_EQ(units.write(unit, "(I3)", {1}), ERR_UNIT_RANGE);
    EXPECT_EQ(units.close(unit), ERR_UNIT_RANGE);
    EXPECT_FALSE(units.inquire(unit).exists);
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(units.write(7, "(I3)", {1}), ERR_UNIT_NOT_OPEN);
  EXPECT_EQ(units.write_list(7, {1}), ERR_UNIT_NOT_OPEN);
  std::int32_t i = 0;
  EXPECT_EQ(units.read(7, "(I3)", {&i}), ERR_UNIT_NOT_OPEN);
  EXPECT_EQ(units.rewind(7), ERR_UNIT_NOT_OPEN);
  EXPECT_EQ(units.close(7), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no fort.7 appears
  std::filesystem::current_path(before);
}

TEST_F(UnitTableTest, SequentialRecordsRoundTripAsLines) {
  const std::string path = dir.file("list.txt");
  ASSERT_EQ(units.open(20, options(path)), 0);
  // "n=" is followed by 42 in I4 ("  42"). The "/" ends that record, and F8.3 writes 3.14159 as "
  // 3.142" on the next record.
  EXPECT_EQ(units.write(20, "(A,I4/F8.3)", {"n="sv, 42, 3.14159}), 0);
  // List output writes 1 twelve characters wide, then " T", then the text. The bytes above 0x7F
  // pass through unchanged.
  EXPECT_EQ(units.write_list(20, {1, true, "Gr\xF6\xDF" "e"sv}), 0);
  // "$" leaves the record open even though no items are written.
  EXPECT_EQ(units.write(20, "('prompt: ',$)", std::span<const OutItem>{}), 0);
  EXPECT_EQ(units.write_record(20, "rest"), 0);  // continues the open line
  EXPECT_EQ(units.rewind(20), 0);
  std::int32_t n = 0;
  double x = 0;
  // "2X" skips "n=" and I4 reads "  42". F8.3 reads back the rounded 3.142, not 3.14159.
  EXPECT_EQ(units.read(20, "(2X,I4/F8.3)", {&n, &x}), 0);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(x, 3.142);
  std::int32_t i = 0;
  bool flag = false;
  char text[5];
  EXPECT_EQ(units.read_list(20, {&i, &flag, TextRef{text, 5}}), 0);
  EXPECT_EQ(std::string_view(text, 5), "Gr\xF6\xDF" "e");
  std::string line;
  EXPECT_EQ(units.read_record(20, line), 0);
  EXPECT_EQ(line, "prompt: rest");
  // Reading again after the end reports the end again rather than another error.
  EXPECT_EQ(units.read_record(20, line), IOSTAT_END);
  EXPECT_EQ(units.read_record(20, line), IOSTAT_END);
  EXPECT_EQ(units.close(20), 0);
  EXPECT_EQ(contents(path), "n=  42\n   3.142\n           1 T Gr\xF6\xDF" "e\nprompt: rest\n");
}

TEST_F(UnitTableTest, ReadsCrLfAndAMissingFinalLineEnd) {
  const std::string path = dir.file("dos.txt");
  // The first record ends in CR-LF and the last has no line end. Both come back without the
  // line-end bytes.
  put_file(path, "1 2\r\nlast");
  ASSERT_EQ(units.open(3, options(path, FileStatus::Old)), 0);
  std::string line;
  EXPECT_EQ(units.read_record(3, line), 0);
  EXPECT_EQ(line, "1 2");
  EXPECT_EQ(units.read_record(3, line), 0);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(units.read_record(3, line), IOSTAT_END);
}

TEST_F(UnitTableTest, AppendRewindTruncateBackspaceAndEndfile) {
  const std::string path = dir.file("log.txt");
  put_file(path, "one\ntwo\n");
  OpenOptions append = options(path, FileStatus::Old);
  append.position = Position::Append;
  // The Append position starts writing after the existing "two\n".
  ASSERT_EQ(units.open(8, append), 0);
  EXPECT_EQ(units.write_record(8, "three"), 0);
  EXPECT_EQ(units.flush(8), 0);
  EXPECT_EQ(contents(path), "one\ntwo\nthree\n");

  // Writing after a repositioning makes that record the last of the file.
  EXPECT_EQ(units.rewind(8), 0);
  std::string line;
  EXPECT_EQ(units.read_record(8, line), 0);
  // The write follows the read of "one", so it cuts off "two\nthree\n" and the file ends at "TWO".
  EXPECT_EQ(units.write_record(8, "TWO"), 0);
  EXPECT_EQ(units.flush(8), 0);
  EXPECT_EQ(contents(path), "one\nTWO\n");

  // Backspace after a write, after reads, and at the end of the file.
  EXPECT_EQ(units.backspace(8), 0);
  EXPECT_EQ(units.read_record(8, line), 0);
  EXPECT_EQ(line, "TWO");
  EXPECT_EQ(units.read_record(8, line), IOSTAT_END);
  // Reaching the end counts as a position of its own. The first backspace only leaves the end, and
  // the second steps back over TWO.
  EXPECT_EQ(units.backspace(8), 0);
  EXPECT_EQ(units.backspace(8), 0);
  EXPECT_EQ(units.read_record(8, line), 0);
  EXPECT_EQ(line, "TWO");
  // Two backspaces step back over TWO and then "one"; the third finds nothing before it.
  EXPECT_EQ(units.backspace(8), 0);
  EXPECT_EQ(units.backspace(8), 0);
  EXPECT_EQ(units.backspace(8), 0);  // at the start nothing moves
  EXPECT_EQ(units.read_record(8, line), 0);
  EXPECT_EQ(line, "one");

  // Endfile after reading "one" truncates the file there, and the unit is left at its end.
  EXPECT_EQ(units.endfile(8), 0);
  EXPECT_EQ(units.read_record(8, line), IOSTAT_END);
  EXPECT_EQ(units.close(8), 0);
  EXPECT_EQ(contents(path), "one\n");
}

TEST_F(UnitTableTest, DirectAccessFormattedRecords) {
  const std::string path = dir.file("table.dat");
  OpenOptions o = options(path);
  o.access = Access::Direct;
  o.form = Form::Formatted;
  // For formatted direct access the record length counts characters.
  o.recl = 6;
  ASSERT_EQ(units.open(30, o), 0);
  // Record 3 is written before records 1 and 2. Records are addressed by number, not by the order
  // of writes.
  EXPECT_EQ(units.write(30, "(I6)", {3}, 3), 0);
  EXPECT_EQ(units.write(30, "(A/A)", {"a"sv, "b"sv}, 1), 0);  // '/' goes on to record 2
  // The "/" moved the write from record 1 on to record 2, so the next record is 3.
  EXPECT_EQ(units.inquire(30).next_record, 3);
  // "toolong!" has 8 characters, two more than the 6-character record.
  EXPECT_EQ(units.write(30, "(A)", {"toolong!"sv}, 4), ERR_RECORD_TOO_LONG);
  // A direct-access write without a record number is refused.
  EXPECT_EQ(units.write(30, "(I6)", {1}), ERR_BAD_RECORD_NUMBER);
  EXPECT_EQ(units.write_list(30, {1}), ERR_WRONG_ACCESS);
  EXPECT_EQ(units.rewind(30), ERR_WRONG_ACCESS);
  EXPECT_EQ(units.backspace(30), ERR_WRONG_ACCESS);
  std::int32_t i = 0;
  EXPECT_EQ(units.read(30, "(I6)", {&i}, 3), 0);
  EXPECT_EQ(i, 3);
  char text[6];
  // Record 9 lies beyond the end of the file and reads as six blanks.
  EXPECT_EQ(units.read(30, "(A)", {TextRef{text, 6}}, 9), 0);  // never written: blanks
  EXPECT_EQ(std::string_view(text, 6), "      ");
  EXPECT_EQ(units.close(30), 0);
  // Records 1 and 2 are padded with blanks to 6 characters, and record 3 is "     3". There are no
  // line ends between records: 18 bytes in all.
  EXPECT_EQ(contents(path), "a     b          3");
}

TEST_F(UnitTableTest, DirectAccessUnformattedRecordLengthCountsWords) {
  const std::string path = dir.file("library.bin");
  OpenOptions o = options(path);
  o.access = Access::Direct;  // unformatted by default
  // For unformatted direct access the record length counts 4-byte words, so 3 means 12 bytes.
  o.recl = 3;                 // 3 words = 12 bytes
  ASSERT_EQ(units.open(40, o), 0);
  const std::array<float, 2> written{1.5f, -2.0f};
  EXPECT_EQ(units.write_unformatted(40, std::as_bytes(std::span(written)), 2), 0);
  EXPECT_EQ(units.flush(40), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 24u);  // record 1 zero-filled, record 2 written
  std::array<float, 3> back{9, 9, 9};
  EXPECT_EQ(units.read_unformatted(40, std::as_writable_bytes(std::span(back)), 2), 0);
  EXPECT_EQ(back, (std::array<float, 3>{1.5f, -2.0f, 0.0f}));
  // Record 7 lies beyond the end and reads as zeros, and next_record moves on to 8.
  EXPECT_EQ(units.read_unformatted(40, std::as_writable_bytes(std::span(back)), 7), 0);
  EXPECT_EQ(back, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(units.inquire(40).next_record, 8);
  const std::array<float, 4> too_long{};
  // 4 floats are 16 bytes, more than the 12-byte record.
  EXPECT_EQ(units.write_unformatted(40, std::as_bytes(std::span(too_long)), 1), ERR_RECORD_TOO_LONG);
  std::array<float, 4> too_many{};
  EXPECT_EQ(units.read_unformatted(40, std::as_writable_bytes(std::span(too_many)), 1), ERR_READ_PAST_RECORD);
  // A formatted write to an unformatted unit is refused.
  EXPECT_EQ(units.write(40, "(I3)", {1}, 1), ERR_WRONG_FORM);

  const UnitInfo info = units.inquire(40);
  EXPECT_TRUE(info.opened);
  EXPECT_EQ(info.access, Access::Direct);
  EXPECT_EQ(info.form, Form::Unformatted);
  EXPECT_EQ(info.recl, 3);
}

TEST_F(UnitTableTest, SequentialUnformattedRecordsWithMarkers) {
  const std::string path = dir.file("seq.bin");
  OpenOptions o = options(path);
  o.form = Form::Unformatted;
  ASSERT_EQ(units.open(41, o), 0);
  const std::array<std::int32_t, 2> first{7, 8};
  const std::array<std::int32_t, 1> second{9};
  EXPECT_EQ(units.write_unformatted(41, std::as_bytes(std::span(first))), 0);
  EXPECT_EQ(units.write_unformatted(41, std::as_bytes(std::span(second))), 0);
  EXPECT_EQ(units.flush(41), 0);
  // Each record takes 8 bytes beyond its data: 8 + 8 for the first record and 4 + 8 for the
  // second.
  EXPECT_EQ(std::filesystem::file_size(path), (8u + 8u) + (4u + 8u));
  // Backspace after the writes steps back over the last record, so the read gets 9.
  EXPECT_EQ(units.backspace(41), 0);
  std::array<std::int32_t, 1> back{};
  EXPECT_EQ(units.read_unformatted(41, std::as_writable_bytes(std::span(back))), 0);
  EXPECT_EQ(back[0], 9);
  EXPECT_EQ(units.rewind(41), 0);
  // Reading 4 bytes of the 8-byte record skips the 8 that remain, so the next read starts at the
  // second record.
  EXPECT_EQ(units.read_unformatted(41, std::as_writable_bytes(std::span(back))), 0);  // rest skipped
  EXPECT_EQ(back[0], 7);
  std::array<std::int32_t, 2> two{};
  EXPECT_EQ(units.read_unformatted(41, std::as_writable_bytes(std::span(two))), ERR_READ_PAST_RECORD);
  EXPECT_EQ(units.read_unformatted(41, std::as_writable_bytes(std::span(two))), IOSTAT_END);
  EXPECT_EQ(units.write_record(41, "text"), ERR_WRONG_FORM);
}

TEST_F(UnitTableTest, InquireByUnitAndByFile) {
  const std::string path = dir.file("q.txt");
  EXPECT_FALSE(units.inquire_file(path).exists);
  ASSERT_EQ(units.open(15, options(path)), 0);
  const UnitInfo by_file = units.inquire_file(path);
  EXPECT_TRUE(by_file.exists);
  EXPECT_TRUE(by_file.opened);
  EXPECT_EQ(by_file.unit, 15);
  // A different spelling of the same path still finds unit 15.
  EXPECT_EQ(units.inquire_file(dir.path().string() + "/./q.txt").unit, 15);  // same file, other name
  const UnitInfo by_unit = units.inquire(15);
  EXPECT_TRUE(by_unit.exists);
  EXPECT_EQ(by_unit.name, path);
  EXPECT_EQ(by_unit.access, Access::Sequential);
  EXPECT_EQ(by_unit.form, Form::Formatted);
  EXPECT_EQ(by_unit.action, Action::ReadWrite);
  EXPECT_FALSE(units.inquire(16).opened);
  EXPECT_TRUE(units.inquire(16).exists);
  EXPECT_EQ(units.close(15, CloseMode::Delete), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Once the unit is closed, inquiry by file reports unit -1.
  EXPECT_EQ(units.inquire_file(path).unit, -1);
}

TEST_F(UnitTableTest, ActionsAreEnforced) {
  const std::string path = dir.file("ro.txt");
  put_file(path, "5\n");
  OpenOptions read_only = options(path, FileStatus::Old);
  read_only.action = Action::Read;
  ASSERT_EQ(units.open(9, read_only), 0);
  // On a read-only unit, both the write and the endfile are refused, while reading works.
  EXPECT_EQ(units.write_record(9, "x"), ERR_WRONG_ACTION);
  EXPECT_EQ(units.endfile(9), ERR_WRONG_ACTION);
  std::int32_t i = 0;
  EXPECT_EQ(units.read_list(9, {&i}), 0);
  EXPECT_EQ(i, 5);
  OpenOptions write_only = options(dir.file("wo.txt"));
  write_only.action = Action::Write;
  // Unit 9 is opened again with another file while it still holds ro.txt, and the test expects
  // success.
  ASSERT_EQ(units.open(9, write_only), 0);
  EXPECT_EQ(units.read_list(9, {&i}), ERR_WRONG_ACTION);
}

TEST_F(UnitTableTest, ScratchFilesHoldDataUntilClosed) {
  ASSERT_EQ(units.open(50, options("", FileStatus::Scratch)), 0);
  EXPECT_TRUE(units.inquire(50).opened);
  EXPECT_EQ(units.inquire(50).name, "");
  // The format "(3I3)" writes one record "  1  2  3".
  EXPECT_EQ(units.write(50, "(3I3)", {1, 2, 3}), 0);
  EXPECT_EQ(units.rewind(50), 0);
  std::array<std::int32_t, 3> v{};
  EXPECT_EQ(units.read(50, "(3I3)", {&v[0], &v[1], &v[2]}), 0);
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(units.close(50, CloseMode::Keep), 0);
  EXPECT_FALSE(units.inquire(50).opened);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(UnitTableTest, SinkReceivesRecordsAndPrompts) {
  std::vector<std::string> records;
  std::string shown;
  // The first callback receives whole records and the second receives text that a "$" leaves open.
  ASSERT_EQ(units.connect_sink(6, [&](std::string_view r) { records.emplace_back(r); },
                               [&](std::string_view t) { shown += t; }),
            0);
  // The "/" splits the output into two records, "a  1" and "b".
  EXPECT_EQ(units.write(6, "(A,I3/A)", {"a"sv, 1, "b"sv}), 0);
  EXPECT_EQ(units.write(6, "('Eingabe: ',$)", std::span<const OutItem>{}), 0);
  EXPECT_EQ(records, (std::vector<std::string>{"a  1", "b"}));
  EXPECT_EQ(shown, "Eingabe: ");
  EXPECT_TRUE(units.inquire(6).opened);
  std::int32_t i = 0;
  EXPECT_EQ(units.read_list(6, {&i}), ERR_WRONG_ACTION);  // a sink cannot be read

  // Without a callback for prompts the text waits for the rest of its record.
  records.clear();
  // With no prompt callback, the text left open by "$" stays held in the unit.
  ASSERT_EQ(units.connect_sink(7, [&](std::string_view r) { records.emplace_back(r); }), 0);
  EXPECT_EQ(units.write(7, "(A,$)", {"x = "sv}), 0);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(units.write_list(7, {5}), 0);
  EXPECT_EQ(units.write(7, "(A,$)", {"left"sv}), 0);
  // Closing the unit sends "left" out as a final record.
  EXPECT_EQ(units.close(7), 0);
  EXPECT_EQ(records, (std::vector<std::string>{"x =            5", "left"}));

  // Connecting an empty sink takes unit 6 out of use, so later writes find it not open.
  EXPECT_EQ(units.connect_sink(6, {}), 0);  // an empty sink disconnects the unit
  EXPECT_FALSE(units.inquire(6).opened);
  EXPECT_EQ(units.write_list(6, {1}), ERR_UNIT_NOT_OPEN);
}

TEST_F(UnitTableTest, SourceFeedsReads) {
  // The "\r" on the second line is dropped just as CR-LF is for files.
  std::vector<std::string> lines{"1 2", "3\r", "'abc'"};
  std::size_t next = 0;
  ASSERT_EQ(units.connect_source(5, [&](std::string& line) {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  }),
            0);
  std::array<std::int32_t, 3> v{};
  // The list read takes 1 and 2 from the first line and continues to the second line for 3.
  EXPECT_EQ(units.read_list(5, {&v[0], &v[1], &v[2]}), 0);
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{1, 2, 3}));
  std::string text;
  EXPECT_EQ(units.read_record(5, text), 0);
  EXPECT_EQ(text, "'abc'");
  EXPECT_EQ(units.read_record(5, text), IOSTAT_END);
  // A unit connected to a source cannot be written.
  EXPECT_EQ(units.write_record(5, "x"), ERR_WRONG_ACTION);
}

}  // namespace
}  // namespace tarvo::fio
