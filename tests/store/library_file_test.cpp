// The record layer of the system library: placement of data sets, reservations, deletion, the
// statuses of bad requests and of a full file, the index on disk and its rebuild mark.
#include "store/library_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <chrono>

#include "interp/language.h"
#include "store/library_fixture.h"

namespace tarvo {
namespace {

using testing::counting;
using testing::LibraryProgram;

std::int32_t file_word(const std::string& file, long long position) {
  std::ifstream in(file, std::ios::binary);
  const long long record = (position - 1) / 256;
  const long long place = (position - 1) % 256;
  in.seekg(record * 4096 + place * 4);
  unsigned char b[4] = {};
  in.read(reinterpret_cast<char*>(b), 4);
  return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

TEST(LibraryFile, NewLibraryPlacesSetsBehindTheIndexInRecordsOf4096Bytes) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  const std::string file = l.t.dir.file("rivad");
  // A new library is built beside its name and takes it once its directory (set 101) is stored.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file + ".~new"), 200u * 4096u);
  EXPECT_EQ(l.flush(), 16);

  ASSERT_EQ(l.put(101, counting(102)), LIB_DONE);
  ASSERT_EQ(l.put(102, counting(5, 500)), LIB_DONE);
  int status = 0;
  EXPECT_EQ(l.get(-101, 102, status), [] {
    auto w = counting(102);
    w.insert(w.end(), {102, 4005, 4107});
    return w;
  }());
  EXPECT_EQ(l.get(-102, 10, status), (std::vector<std::int32_t>{500, 501, 502, 503, 504, 5, 4108, 4113}));
  EXPECT_EQ(status, LIB_DONE);

  // Once the store is finished, in the file: record 16, place 165 holds the length, then the words,
  // little-endian.
  EXPECT_EQ(l.flush(), (4114 - 2) / 256 + 1);
  EXPECT_EQ(file_word(file, 4005), 102);
  EXPECT_EQ(file_word(file, 4006), 1);
  EXPECT_EQ(file_word(file, 4107), 102);
  EXPECT_EQ(file_word(file, 1), 4114);
  EXPECT_EQ(file_word(file, 2), 4004);
  EXPECT_EQ(file_word(file, 3), 4005);     // start of data set 101
  EXPECT_EQ(file_word(file, 2004), 102);   // its reservation
}

TEST(LibraryFile, RewritesKeepTheirAreaUntilTheyOutgrowIt) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  ASSERT_EQ(l.put(110, counting(10)), LIB_DONE);
  ASSERT_EQ(l.put(111, counting(3)), LIB_DONE);
  int status = 0;
  ASSERT_EQ(l.put(110, counting(8, 70)), LIB_DONE);
  EXPECT_EQ(l.get(-110, 20, status).back(), 4005 + 10) << "same area";
  ASSERT_EQ(l.put(110, counting(11, 90)), LIB_DONE);
  const auto moved = l.get(-110, 20, status);
  EXPECT_EQ(moved[11], 11);
  EXPECT_EQ(moved[12], 4005 + 11 + 4) << "a new area behind data set 111";
  EXPECT_EQ(l.get(111, 20, status), counting(3)) << "the neighbour is untouched";

  ASSERT_EQ(l.put(111, {}, 0), LIB_DONE);
  l.get(111, 20, status);
  EXPECT_EQ(status, LIB_MISSING);
  ASSERT_EQ(l.put(111, counting(2, 40)), LIB_DONE);
  EXPECT_EQ(l.get(-111, 20, status), (std::vector<std::int32_t>{40, 41, 3, 4016, 4019})) << "back in its old area";

  // A negative number asks for a larger reservation with the word after the data.
  auto words = counting(4);
  words.push_back(50);
  ASSERT_EQ(l.put(-112, words), LIB_DONE);
  EXPECT_EQ(l.get(-112, 20, status)[4], 50);
}

TEST(LibraryFile, BadRequestsAndShortRoom) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  ASSERT_EQ(l.put(150, counting(6)), LIB_DONE);
  EXPECT_EQ(l.put(100, counting(2)), LIB_BAD_REQUEST);
  EXPECT_EQ(l.put(2102, counting(2)), LIB_BAD_REQUEST);
  int status = 0;
  const std::vector<unsigned char> bytes(8);
  RAMDAT_PUT(l.p, 150, bytes, -1, status);
  EXPECT_EQ(status, LIB_BAD_REQUEST) << "negative length";
  EXPECT_TRUE(l.get(150, 0, status).empty());
  EXPECT_EQ(status, LIB_BAD_REQUEST);
  EXPECT_EQ(l.get(150, 4, status), counting(4));
  EXPECT_EQ(status, LIB_TOO_LONG);
  l.get(151, 4, status);
  EXPECT_EQ(status, LIB_MISSING);
}

TEST(LibraryFile, NoRoomIsClassifiedAndNothingIsWritten) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  // A deleted set keeps its area booked: a compress keeping every reservation makes room (6).
  ASSERT_EQ(l.put(120, counting(50000)), LIB_DONE);
  ASSERT_EQ(l.put(120, {}, 0), LIB_DONE);
  EXPECT_EQ(l.put(121, counting(50000)), LIB_COMPRESS);

  LibraryProgram m;
  ASSERT_EQ(m.open(), 0);
  auto words = counting(50000);
  words.push_back(60000);
  ASSERT_EQ(m.put(-120, words), LIB_DONE);
  EXPECT_EQ(m.put(121, counting(40000)), LIB_COMPRESS_TIGHT) << "only shrunk reservations make room";
  EXPECT_EQ(m.put(121, counting(60000)), LIB_FULL);
  int status = 0;
  m.get(121, 10, status);
  EXPECT_EQ(status, LIB_MISSING);
}

TEST(LibraryFile, StoresAfterTheLastFlushAreUnknownToTheNextOpen) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  ASSERT_EQ(l.put(101, counting(3)), LIB_DONE);
  l.flush();
  ASSERT_EQ(l.put(102, counting(3)), LIB_DONE);

  LibraryProgram again(l.t.dir.path.string());
  ASSERT_EQ(again.open(), 0);
  int status = 0;
  EXPECT_EQ(again.get(101, 10, status), counting(3));
  again.get(102, 10, status);
  EXPECT_EQ(status, LIB_MISSING);
}

// The first step of a compress marks the index as being rebuilt. Without the backup of that
// compress beside it the next open cannot finish it: the library is left as the file holds it,
// read only, and keeps the mark for an open that finds the backup.
TEST(LibraryFile, ARebuildMarkWithoutTheBackupOfItsCompressLeavesTheFileAsItIs) {
  LibraryProgram l;
  ASSERT_EQ(l.open(), 0);
  ASSERT_EQ(l.put(101, counting(3)), LIB_DONE);
  l.flush();
  ASSERT_EQ(l.open(-1), 0);
  const std::string file = l.t.dir.file("rivad");
  EXPECT_EQ(file_word(file, 1), -4005) << "the rebuild mark";

  LibraryProgram again(l.t.dir.path.string());
  EXPECT_EQ(again.open(), 0);
  EXPECT_EQ(library_state(again.p), LIBRARY_READ_ONLY);
  EXPECT_EQ(again.put(130, counting(3)), LIB_NOT_OPEN);
  EXPECT_EQ(again.flush(), -1);
  EXPECT_EQ(file_word(file, 1), -4005) << "the mark stays";
}

std::string file_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void overwrite_word(const std::string& file, long long position, std::int32_t value) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(((position - 1) / 256) * 4096 + ((position - 1) % 256) * 4);
  const auto v = static_cast<std::uint32_t>(value);
  const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>(v >> 24)};
  io.write(b, 4);
}

TEST(LibraryFile, ADamagedLibraryIsReadButNeverWritten) {
  // A library of one set of 300 words (into record 17) and one of 3, then damaged in place.
  // A next free word stored negative reads as the rebuild mark of a compress; with no backup of
  // that compress beside it the index is the library's own, and every set reads as it was.
  struct Case {
    const char* what;
    void (*damage)(const std::string& file);
    bool sets_intact = false;
  };
  const Case cases[] = {
      {"the next free word's sign flipped", [](const std::string& f) { overwrite_word(f, 1, -file_word(f, 1)); }, true},
      {"the next free word the most negative", [](const std::string& f) { overwrite_word(f, 1, INT32_MIN); }, true},
      {"cut to its index records", [](const std::string& f) { std::filesystem::resize_file(f, 16 * 4096); }},
      {"all bytes zero", [](const std::string& f) {
         const auto size = std::filesystem::file_size(f);
         std::ofstream(f, std::ios::binary) << std::string(size, '\0');
       }},
      {"a set behind the next free word", [](const std::string& f) { overwrite_word(f, 4, 90000); }},
      {"a stored length beyond its reservation", [](const std::string& f) { overwrite_word(f, 4005 + 301, 50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryProgram l;
    ASSERT_EQ(l.open(), 0);
    ASSERT_EQ(l.put(101, counting(300)), LIB_DONE);
    ASSERT_EQ(l.put(102, counting(3)), LIB_DONE);
    l.flush();
    const std::string file = l.t.dir.file("rivad");
    c.damage(file);
    const std::string damaged = file_bytes(file);

    l.end();
    LibraryProgram again(l.t.dir.path.string());
    select_language(again.p, 'D');
    EXPECT_EQ(again.open(), 0);
    EXPECT_EQ(library_state(again.p), LIBRARY_READ_ONLY);
    EXPECT_NE(again.t.output().find("Systembibliothek besch\xC3\xA4" "digt - sie wird nur gelesen, nicht geschrieben:"), std::string::npos)
        << again.t.output();
    if (c.sets_intact) {
      int status = 0;
      EXPECT_EQ(again.get(101, 300, status), counting(300));
      EXPECT_EQ(again.get(102, 3, status), counting(3));
    }
    EXPECT_EQ(again.put(103, counting(3)), LIB_NOT_OPEN);
    EXPECT_EQ(again.flush(), -1);
    EXPECT_EQ(file_bytes(file), damaged) << "nothing written";
  }
}

// A second program that starts while the first is making a new library waits for it, then finds
// the library open in the first and only reads it; once the first ends, a program writes it again.
TEST(LibraryFile, ASecondProgramWaitsForTheNewLibraryAndOnlyReadsIt) {
  LibraryProgram a;
  ASSERT_EQ(a.open(), 0);  // the new library is not whole yet: it has no directory
  LibraryProgram b(a.t.dir.path.string());
  select_language(b.p, 'E');
  std::thread first([&a] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    a.put(101, counting(102));
    a.flush();
  });
  EXPECT_EQ(b.open(), 0);
  first.join();
  EXPECT_TRUE(library_used_elsewhere(b.p));
  EXPECT_EQ(library_state(b.p), LIBRARY_READ_ONLY);
  EXPECT_NE(b.t.output().find(" --- the system library is open in another program; here it is only read:"), std::string::npos)
      << b.t.output();
  int status = 0;
  EXPECT_EQ(b.get(101, 102, status), counting(102));
  EXPECT_EQ(b.put(102, counting(3)), LIB_NOT_OPEN);

  a.end();
  LibraryProgram c(a.t.dir.path.string());
  EXPECT_EQ(c.open(), 0);
  EXPECT_EQ(library_state(c.p), LIBRARY_WRITABLE);
  EXPECT_EQ(c.put(102, counting(3)), LIB_DONE);
}

TEST(LibraryFile, ADeviceWithoutAnIndexIsNoNewLibrary) {
  LibraryProgram l;
  l.use_file("/dev/zero");
  EXPECT_EQ(l.open(), 0);
  EXPECT_EQ(library_state(l.p), LIBRARY_READ_ONLY);
  EXPECT_EQ(l.put(101, counting(2)), LIB_NOT_OPEN);
  int status = 0;
  l.get(101, 10, status);
  EXPECT_EQ(status, LIB_MISSING);
}

TEST(LibraryFile, ALibraryThatCannotBeCreatedAnswersNotOpen) {
  LibraryProgram l;
  l.use_file(l.t.dir.file("missing-folder/rivad"));
  EXPECT_EQ(l.open(), -1);
  int status = 0;
  l.get(101, 10, status);
  EXPECT_EQ(status, LIB_NOT_OPEN);
  EXPECT_EQ(l.put(101, counting(2)), LIB_NOT_OPEN);
  EXPECT_EQ(l.flush(), -1);
}

}  // namespace
}  // namespace tarvo
