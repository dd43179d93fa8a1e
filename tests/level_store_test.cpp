// SPDX-License-Identifier: GPL-2.0-or-later
// The level store on real files: layout of the rewrite, result codes, and
// damaged or hostile stores that must be refused without being touched.
#include <gtest/gtest.h>

#include "shell/level_store.h"
#include "shell/game.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>
#include <vector>

using burk_test::read_file;
using burk_test::write_file;

namespace {

// One directory entry as stored in the file. The offset counts from the start of the file, not of
// the data area, and offset 0 marks an absent record.
struct Entry {
  uint32_t offset, length;
};

// Appends the high byte first; each cast keeps the low 8 bits of the shifted value. 801 is 0x321
// and becomes 00 00 03 21.
void put32(std::string& s, uint32_t v) {
  s += char(v >> 24);
  s += char(v >> 16);
  s += char(v >> 8);
  s += char(v);
}

uint32_t get32(const std::string& s, size_t at) {
  // The step through uint8_t matters where char is signed: a byte 0x84 would otherwise widen to
  // 0xFFFFFF84 and spoil the bytes it is combined with.
  auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

using burk_test::make_store;

// A store from a raw directory and data area, for hostile cases.
std::string raw_store(uint32_t count, const std::vector<Entry>& dir, const std::string& data) {
  std::string s = "BURK";
  // The count is written as given and not taken from dir, so that the two can disagree. The data
  // area begins at 8 + 8 * entries: 16 for one entry, 24 for two, 32 for three, 40 for four. The
  // offsets in the cases below rest on this.
  put32(s, count);
  for (const Entry& e : dir) {
    put32(s, e.offset);
    put32(s, e.length);
  }
  return s + data;
}

std::vector<Entry> directory(const std::string& file) {
  std::vector<Entry> dir;
  // The count sits after the 4-byte magic and entry i at 8 + 8 * i. Nothing is checked against the
  // file size, so this is for stores known to be well formed.
  uint32_t count = get32(file, 4);
  for (uint32_t i = 0; i < count; i++) dir.push_back({get32(file, 8 + 8 * i), get32(file, 12 + 8 * i)});
  return dir;
}

std::string record_of(const std::string& file, int i) {
  // The index must be below the store's count, as the vector access is unchecked. An absent record
  // and an empty record both come back as "".
  Entry e = directory(file)[size_t(i)];
  return e.offset ? file.substr(e.offset, e.length) : "";
}

StoreStatus write_str(Game& game, int index, const std::string& data) {
  // An empty string passes length 0, which deletes the record.
  return write_record(game.store, index, reinterpret_cast<const uint8_t*>(data.data()), int(data.size()));
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

class LevelStore : public ::testing::Test {
 protected:
  Game game{};
 protected:
  // The store and log names are relative, so the test must stand in its temporary directory before
  // it uses them. A log still open from earlier is closed first, so that this test's lines go to a
  // BURKINFO.LOG in the new directory.
  void SetUp() override {
    dir = burk_test::enter_temp_dir("store");
    ASSERT_FALSE(dir.empty());
    close_log();
    name_store_files(game.store, "levels.bkl", "levels.new");
  }
  // Runs even when SetUp has failed, hence the test for an empty name. The process leaves the
  // directory before it is deleted, so that later tests do not start in one that is gone.
  void TearDown() override {
    close_log();
    burk_test::leave_temp_dir();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
};

// --- Reading ---------------------------------------------------------------

TEST_F(LevelStore, ReadResults) {
  // Three entries put the data at 32: "abcdef" at 32, nothing for record 1, "xyz" at 38.
  const std::string good = make_store({"abcdef", "", "xyz"});
  struct Case {
    const char* what;
    // The damaged files miss by their numbers. Ten entries need 88 bytes where the file has 18. A
    // record at 16 with length 50 ends at 66 in a file of 19. Length 0xfffffff0 added to 16 wraps
    // to 0 in 32 bits, so a plain sum would seem to fit. With two entries the data starts at 24,
    // so offset 8 lies in the directory. The store with 801 entries has its directory in full, so
    // it is the limit of 800 that refuses it.
    std::string file;   // "-" for no file at all
    int index, max;
    // Above 0 this is the number of bytes read, and a failure is the status as an int. An absent
    // record and an index at or past the count, 800 included, read as 0 bytes; a negative index is
    // an error. Writing is stricter and refuses 800.
    int want;
    std::string bytes;
  } cases[] = {
      {"whole record", good, 0, 100, 6, "abcdef"},
      {"cut to the maximum", good, 0, 4, 4, "abcd"},
      {"maximum 0", good, 0, 0, 0, ""},
      {"absent record", good, 1, 100, 0, ""},
      {"last record", good, 2, 100, 3, "xyz"},
      {"at count", good, 3, 100, 0, ""},
      {"index 800", good, 800, 100, 0, ""},
      {"negative index", good, -1, 100, int(StoreStatus::BAD_INDEX), ""},
      {"no store", "-", 0, 100, int(StoreStatus::CANNOT_OPEN), ""},
      {"short header", std::string("BURK\0\0\0", 7), 0, 100, int(StoreStatus::SHORT_HEADER), ""},
      {"wrong magic", "KRUB" + good.substr(4), 0, 100, int(StoreStatus::BAD_MAGIC), ""},
      {"count above 800", raw_store(801, {}, std::string(8 * 801, '\0')), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"count negative", raw_store(0x80000000u, {}, ""), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"directory past the end", raw_store(10, {{88, 2}}, "hi"), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"record past the end", raw_store(1, {{16, 50}}, "abc"), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"offset past the end", raw_store(1, {{4000, 1}}, "abc"), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"negative length", raw_store(1, {{16, 0xfffffff0u}}, "abc"), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"record inside the directory", raw_store(2, {{8, 4}, {0, 0}}, "abcd"), 0, 100, int(StoreStatus::DAMAGED), ""},
      {"empty record inside another", raw_store(2, {{24, 4}, {26, 0}}, "abcd"), 0, 100, int(StoreStatus::DAMAGED), ""},
      // Empty entries at a record's edges or the end move with the data.
      {"empty records at edges", raw_store(3, {{32, 4}, {32, 0}, {36, 0}}, "abcd"), 0, 100, 4, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the store of the case before, which the "no store" case depends on. On the first pass
    // there is nothing to remove, so the result is ignored.
    unlink(game.store.path);
    if (c.file != "-") {
      ASSERT_TRUE(write_file(game.store.path, c.file));
    }
    // The 16 extra bytes give the 0xee marker at position max a place to stand, and keep the
    // buffer from being empty when max is 0.
    std::vector<uint8_t> buffer(size_t(c.max) + 16, 0xee);
    EXPECT_EQ(read_record(game.store, c.index, buffer.data(), c.max), c.want);
    if (c.want > 0) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.want), c.bytes);
    }
    // Nothing beyond the maximum is ever written.
    EXPECT_EQ(buffer[size_t(c.max)], 0xee);
  }
}

// A reader checks the directory once and then reads from the file it opened:
// a store replaced meanwhile is not mixed in, one cut short is an error.
TEST_F(LevelStore, ReaderKeepsTheStoreItOpened) {
  ASSERT_TRUE(write_file(game.store.path, make_store({"abcdef", "", "xyz"})));
  StoreReader reader;
  ASSERT_EQ(open_store_reader(&reader, game.store.path), StoreStatus::OK);
  // The write renames a new file over the old name. The reader's descriptor still refers to the
  // old file, so record 2 reads "xyz" below and not "new".
  ASSERT_EQ(write_record(game.store, 2, reinterpret_cast<const uint8_t*>("new"), 3), StoreStatus::OK);
  uint8_t buffer[16] = {};
  EXPECT_EQ(reader_record(reader, 2, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "xyz");
  EXPECT_EQ(reader_record(reader, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(reader_record(reader, 800, buffer, sizeof buffer), 0);
  EXPECT_EQ(reader_record(reader, -1, buffer, sizeof buffer), int(StoreStatus::BAD_INDEX));
  close_store_reader(&reader);
  EXPECT_EQ(reader_record(reader, 0, buffer, sizeof buffer), int(StoreStatus::CANNOT_OPEN));

  ASSERT_EQ(open_store_reader(&reader, game.store.path), StoreStatus::OK);
  // Unlike a rewrite, truncate changes the very file the reader holds open. It keeps 32 bytes, the
  // header and three entries, and drops the data. The directory was already checked at opening, so
  // the loss shows up as a failed read and not as DAMAGED.
  ASSERT_EQ(truncate(game.store.path, 8 + 8 * 3), 0);
  EXPECT_EQ(reader_record(reader, 0, buffer, sizeof buffer), int(StoreStatus::IO_ERROR));
  close_store_reader(&reader);

  // Four bytes are both too short and the wrong magic; the short header is what gets reported.
  ASSERT_TRUE(write_file(game.store.path, "KRUB"));
  EXPECT_EQ(open_store_reader(&reader, game.store.path), StoreStatus::SHORT_HEADER);
  // A failed open leaves no descriptor behind, so there is nothing to close.
  EXPECT_EQ(reader.fd, -1);
}

// --- Writing: the layout of the rewritten file ----------------------------

TEST_F(LevelStore, WritePastCountGrowsDirectory) {
  ASSERT_TRUE(write_file(game.store.path, make_store({"aa", "", "ccc", "d"})));
  // Index 7 lies past the count of 4, so the directory grows to 8 entries and the data start moves
  // from 40 to 72.
  ASSERT_EQ(write_str(game, 7, "new!"), StoreStatus::OK);
  std::string f = read_file(game.store.path);
  std::vector<Entry> entries = directory(f);
  ASSERT_EQ(entries.size(), 8u);
  // Old offsets 40, 0, 42, 45 moved up by 32 for the four new entries.
  EXPECT_EQ(entries[0].offset, 72u);
  // An absent entry must keep offset 0. Moved up by 32 like the others, it would look like a
  // record.
  EXPECT_EQ(entries[1].offset, 0u);
  EXPECT_EQ(entries[2].offset, 74u);
  EXPECT_EQ(entries[3].offset, 77u);
  for (int i = 4; i < 7; i++) EXPECT_TRUE(entries[size_t(i)].offset == 0 && entries[size_t(i)].length == 0) << i;
  EXPECT_EQ(entries[7].offset, 78u);
  EXPECT_EQ(entries[7].length, 4u);
  EXPECT_EQ(f.size(), 82u);   // the new record ends the file
  EXPECT_EQ(record_of(f, 0), "aa");
  EXPECT_EQ(record_of(f, 2), "ccc");
  EXPECT_EQ(record_of(f, 3), "d");
  EXPECT_EQ(record_of(f, 7), "new!");
}

TEST_F(LevelStore, RewriteAndDeleteMoveLaterRecordsDown) {
  struct Case {
    const char* what;
    int index;
    std::string data;
    std::vector<std::string> want;   // records in their new order in the file
  } cases[] = {
      {"rewrite middle", 1, "BBBBB", {"a", "cc", "BBBBB"}},
      {"rewrite last", 2, "z", {"a", "bbb", "z"}},
      {"delete middle", 1, "", {"a", "cc"}},
      {"delete absent slot 5", 5, "", {"a", "bbb", "cc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file(game.store.path, make_store({"a", "bbb", "cc"})));
    // A write drops the old copy, closes the gap and appends the new copy at the end. In "rewrite
    // middle" the data starts at 32 with "bbb" at 33 and "cc" at 36; afterwards "cc" is at 33 and
    // "BBBBB" at 35, ending the file at 40.
    ASSERT_EQ(write_str(game, c.index, c.data), StoreStatus::OK);
    std::string f = read_file(game.store.path);
    std::vector<Entry> entries = directory(f);
    size_t head = 8 + 8 * entries.size();
    std::string packed;
    for (const std::string& r : c.want) packed += r;
    EXPECT_EQ(f.substr(head), packed) << "data packed without gaps, in this order";
    // For the delete of slot 5 this reads entry 5 of a store that began with three, so it counts
    // on the directory growing to six even for a delete.
    Entry e = entries[size_t(c.index)];
    if (c.data.empty()) {
      EXPECT_EQ(e.offset, 0u);
      EXPECT_EQ(e.length, 0u);
    } else {
      EXPECT_EQ(e.offset + e.length, f.size()) << "a record just written is last";
      EXPECT_EQ(record_of(f, c.index), c.data);
    }
  }
}

// Random writes and deletes against a plain model: every record reads back,
// the data stays packed, nothing else changes.
TEST_F(LevelStore, RandomWritesMatchModel) {
  ASSERT_TRUE(write_file(game.store.path, make_store({})));
  std::map<int, std::string> model;
  // A fixed seed gives the same sequence on each run with the same C library, so a failing step
  // can be repeated.
  srand(7);
  for (int step = 0; step < 300; step++) {
    // Indexes stay in 0 to 39, but every 50th step goes to 760 to 799. That stretches the
    // directory towards its limit and leaves a long run of absent entries between.
    int index = rand() % 40 + (step % 50 == 0 ? 760 : 0);
    // About a quarter of the steps delete, at times a slot that holds nothing. The rest write 1 to
    // 1500 bytes, so the 2000-byte buffer used for reading back cuts no record short.
    int len = rand() % 4 == 0 ? 0 : rand() % 1500 + 1;   // above one copy chunk at times
    std::string data(size_t(len), '\0');
    for (char& ch : data) ch = char(rand());
    ASSERT_EQ(write_str(game, index, data), StoreStatus::OK) << step;
    if (len) model[index] = data;
    else model.erase(index);
  }
  std::string f = read_file(game.store.path);
  size_t total = 0;
  for (auto& [i, d] : model) total += d.size();
  // The size has to come out exactly. A gap or a stale copy of a rewritten record would make the
  // file longer even if each record still read back well.
  EXPECT_EQ(f.size(), 8 + 8 * directory(f).size() + total);
  std::vector<uint8_t> buffer(2000);
  // Goes over every permitted index, not just those in the model, so a record that turned up in a
  // slot never written would be caught.
  for (int i = 0; i < 800; i++) {
    int got = read_record(game.store, i, buffer.data(), int(buffer.size()));
    auto it = model.find(i);
    if (it == model.end()) {
      EXPECT_EQ(got, 0) << i;
    } else {
      ASSERT_EQ(got, int(it->second.size())) << i;
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got), it->second) << i;
    }
  }
  EXPECT_FALSE(exists(game.store.temp_path));
}

TEST_F(LevelStore, SwapIsLoggedAsRenameOnly) {
  ASSERT_TRUE(write_file(game.store.path, make_store({"a"})));
  ASSERT_EQ(write_str(game, 0, "b"), StoreStatus::OK);
  // The log is closed before it is read, so that its lines are in the file. The comparison is with
  // the whole file: a successful swap logs this one line.
  close_log();
  EXPECT_EQ(read_file("BURKINFO.LOG"), "trying to rename levels.new to levels.bkl\n");
}

// --- Writing: refusals that leave the store untouched -----------------------

TEST_F(LevelStore, RefusedWritesLeaveStoreUntouched) {
  const std::string good = make_store({"abc", "", "de"});
  // Entries are bad in slots other than the one written too: in "record inside the directory"
  // entry 0 points to 12, below the data start of 24, while the write goes to the sound entry 1.
  // The whole directory is judged before anything is copied. The overlapping records take bytes 24
  // to 26 and 25 to 26.
  struct Case {
    const char* what;
    std::string file;
    int index;
    int length;
    StoreStatus want;
  } cases[] = {
      {"index 800", good, 800, 1, StoreStatus::BAD_INDEX},
      {"index -1", good, -1, 1, StoreStatus::BAD_INDEX},
      {"negative length", good, 0, -1, StoreStatus::BAD_LENGTH},
      {"short header", "BURK", 0, 1, StoreStatus::SHORT_HEADER},
      {"wrong magic", "burk" + good.substr(4), 0, 1, StoreStatus::BAD_MAGIC},
      {"count above 800", raw_store(801, {}, std::string(8 * 801, '\0')), 0, 1, StoreStatus::DAMAGED},
      {"directory past the end", raw_store(3, {{32, 1}}, "x"), 0, 1, StoreStatus::DAMAGED},
      {"record past the end", raw_store(1, {{16, 9}}, "abc"), 0, 1, StoreStatus::DAMAGED},
      {"negative length entry", raw_store(1, {{16, 0xffffff00u}}, "abc"), 0, 1, StoreStatus::DAMAGED},
      {"record inside the directory", raw_store(2, {{12, 2}, {24, 1}}, "ab"), 1, 1, StoreStatus::DAMAGED},
      {"overlapping records", raw_store(2, {{24, 3}, {25, 2}}, "abc"), 0, 1, StoreStatus::DAMAGED},
      // A rewrite would move the empty entry in front of the data.
      {"empty record inside another", raw_store(2, {{24, 180}, {100, 0}}, std::string(180, 'L')), 0, 1,
       StoreStatus::DAMAGED},
      {"empty record inside another, behind", raw_store(3, {{32, 4}, {33, 0}, {36, 1}}, "abcde"), 2, 1,
       StoreStatus::DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file(game.store.path, c.file));
    // The length comes from the case and not from the data, so -1 must be refused before it is
    // used as a size.
    EXPECT_EQ(write_record(game.store, c.index, reinterpret_cast<const uint8_t*>("Z"), c.length), c.want);
    EXPECT_EQ(read_file(game.store.path), c.file);
    EXPECT_FALSE(exists(game.store.temp_path));
  }
}

TEST_F(LevelStore, OpenAndCreateFailures) {
  // A write does not create a missing store. This status differs from the CANNOT_OPEN that a read
  // gives.
  EXPECT_EQ(write_str(game, 0, "a"), StoreStatus::CANNOT_OPEN_FOR_WRITE);
  const std::string good = make_store({"abc"});
  ASSERT_TRUE(write_file(game.store.path, good));
  // The path is copied into a temporary string first, so that the argument does not point into the
  // store structure that the call fills in.
  name_store_files(game.store, std::string(game.store.path).c_str(), "no/such/dir/levels.new");
  EXPECT_EQ(write_str(game, 0, "a"), StoreStatus::CANNOT_CREATE_TEMP);
  EXPECT_EQ(read_file(game.store.path), good);
}

// A rename that fails (here: across file systems) keeps the old store whole.
TEST_F(LevelStore, FailedRenameKeepsStore) {
  struct stat here, shm;
  // rename cannot move a file from one file system to another, which is the failure wanted here.
  // If both places are on the same device the rename would succeed, so the test is skipped.
  if (stat(".", &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  // The process id keeps test runs going on at the same time from sharing one file in /dev/shm.
  std::string temp = "/dev/shm/burk-store-" + std::to_string(getpid()) + ".new";
  name_store_files(game.store, std::string(game.store.path).c_str(), temp.c_str());
  const std::string good = make_store({"abc", "de"});
  ASSERT_TRUE(write_file(game.store.path, good));
  // A failed swap is reported as CANNOT_OPEN, the same code a read gives for a missing store.
  EXPECT_EQ(write_str(game, 0, "xyz"), StoreStatus::CANNOT_OPEN);
  EXPECT_EQ(read_file(game.store.path), good);
  EXPECT_FALSE(exists(temp.c_str()));
  close_log();
  std::string log = read_file("BURKINFO.LOG");
  // Position 0 means the attempt is the first thing logged; the error line may stand anywhere
  // after it.
  EXPECT_EQ(log.find("trying to rename " + temp + " to levels.bkl\n"), 0u) << log;
  EXPECT_NE(log.find("Error renaming " + temp + " to levels.bkl code was -1"), std::string::npos) << log;
}

// A write that fails part-way (file size limit) gives -200, leaves the store
// as it was and removes the half-written copy.
TEST_F(LevelStore, FailedWriteKeepsStore) {
  std::vector<std::string> records;
  // Six records of 600 bytes make a store of 8 + 48 + 3600 = 3656 bytes. The rewritten copy would
  // need 3063, so the limit of 2000 set below stops it part-way.
  for (int i = 0; i < 6; i++) records.push_back(std::string(600, char('a' + i)));
  const std::string good = make_store(records);
  ASSERT_TRUE(write_file(game.store.path, good));
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write call fails instead, and the store code gets to handle it.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and judged after the limit and the signal handler are restored, so that
  // test output and later file writes do not run into the limit.
  const StoreStatus result = write_str(game, 1, "changed");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, StoreStatus::IO_ERROR);
  EXPECT_EQ(read_file(game.store.path), good);
  EXPECT_FALSE(exists(game.store.temp_path));
}

// The check shared with the tool names the fault; a sound store reads "".
TEST_F(LevelStore, CheckNamesTheFault) {
  // The messages name records by their index from 0. Records 0 and 1 overlap as both hold bytes 25
  // and 26; the record at 16 with length 9 would end at 25 in a file of 19 bytes.
  struct Case {
    std::string file;
    StoreStatus want;
    const char* why;
  } cases[] = {
      {make_store({"abc", "", "de"}), StoreStatus::OK, ""},
      {"BUR", StoreStatus::SHORT_HEADER, "it is shorter than its header"},
      {raw_store(801, {}, std::string(8 * 801, '\0')), StoreStatus::DAMAGED, "its directory has 801 entries (at most 800)"},
      {raw_store(2, {{24, 3}, {25, 2}}, "abc"), StoreStatus::DAMAGED, "records 0 and 1 overlap"},
      {raw_store(2, {{24, 180}, {100, 0}}, std::string(180, 'L')), StoreStatus::DAMAGED,
       "the empty record 1 points inside record 0"},
      {raw_store(1, {{16, 9}}, "abc"), StoreStatus::DAMAGED, "record 0 lies outside the data of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(write_file(game.store.path, c.file));
    char why[160] = "";
    EXPECT_EQ(check_store(game.store.path, why, sizeof why), c.want);
    if (c.want != StoreStatus::OK) {
      EXPECT_STREQ(why, c.why);
    }
  }
}

// Empty entries at the edges of records move with the data and stay there:
// every write leaves a store the check accepts.
TEST_F(LevelStore, EmptyEntriesAtEdgesStaySound) {
  // Four entries put the data at 40. "abc" takes 40 to 42 and "de" 43 to 44; one empty entry sits
  // at the front of "abc", the other at 43 where the two records meet.
  const std::string start = raw_store(4, {{40, 3}, {40, 0}, {43, 0}, {43, 2}}, "abcde");
  // Index 4 is one past the count, so growing the directory is tried as well. Each index gets a
  // delete, a short record and a longer one, always from the same starting file.
  for (int index = 0; index < 5; index++) {
    for (const std::string data : {"", "Z", "longer record"}) {
      SCOPED_TRACE(std::to_string(index) + " <- \"" + data + "\"");
      ASSERT_TRUE(write_file(game.store.path, start));
      ASSERT_EQ(write_str(game, index, data), StoreStatus::OK);
      char why[160] = "";
      EXPECT_EQ(check_store(game.store.path, why, sizeof why), StoreStatus::OK) << why;
      std::string f = read_file(game.store.path);
      // A record is compared with its old content unless it is the one just written. Entries 1 and
      // 2 hold no bytes that could be lost.
      if (index != 0) {
        EXPECT_EQ(record_of(f, 0), "abc");
      }
      if (index != 3) {
        EXPECT_EQ(record_of(f, 3), "de");
      }
      EXPECT_EQ(record_of(f, index), data);
    }
  }
}

// Several records in one rewrite: all of them or none.
TEST_F(LevelStore, LayoutAndMovieInOneRewrite) {
  const std::string layout(180, 'N');
  ASSERT_TRUE(write_file(game.store.path, make_store({"old layout", "old movie", "two", "two's movie"})));
  bool movie_deleted = false;
  // Level n keeps its layout in record 2 * (n - 1) and its movie in the record after it, so level
  // 1 uses records 0 and 1. The call takes no length, so the caller must supply all 180 bytes.
  // Writing a layout also deletes the movie of that level.
  EXPECT_EQ(write_level_layout(game.store, 1, reinterpret_cast<const uint8_t*>(layout.data()), &movie_deleted), StoreStatus::OK);
  EXPECT_TRUE(movie_deleted);
  std::string f = read_file(game.store.path);
  EXPECT_EQ(record_of(f, 0), layout);
  EXPECT_EQ(record_of(f, 1), "");
  EXPECT_EQ(record_of(f, 3), "two's movie");
  EXPECT_EQ(directory(f)[0].offset + 180, f.size()) << "the layout is the last record";
  EXPECT_EQ(write_level_layout(game.store, 1, reinterpret_cast<const uint8_t*>(layout.data()), &movie_deleted), StoreStatus::OK);
  // The flag was true from the first call, so the second call has to clear it: there was no movie
  // left to delete.
  EXPECT_FALSE(movie_deleted);
  EXPECT_EQ(write_level_layout(game.store, 0, reinterpret_cast<const uint8_t*>(layout.data())), StoreStatus::BAD_INDEX);
  // Levels run from 1 to 400. Level 400 uses records 798 and 799, and 401 would need record 800,
  // past the limit.
  EXPECT_EQ(write_level_layout(game.store, 401, reinterpret_cast<const uint8_t*>(layout.data())), StoreStatus::BAD_INDEX);

  const std::string before = read_file(game.store.path);
  // A change is an index, the data and a length; null with 0 deletes. The same index may not
  // appear twice in one call.
  const StoreChange twice[2] = {{2, reinterpret_cast<const uint8_t*>("a"), 1}, {2, nullptr, 0}};
  EXPECT_EQ(write_records(game.store, twice, 2), StoreStatus::BAD_INDEX);
  // The first change is good by itself, yet it must not reach the file: one bad index refuses the
  // whole set.
  const StoreChange bad[2] = {{2, reinterpret_cast<const uint8_t*>("a"), 1}, {800, nullptr, 0}};
  EXPECT_EQ(write_records(game.store, bad, 2), StoreStatus::BAD_INDEX);
  EXPECT_EQ(read_file(game.store.path), before);
  // The order 5, 2, 0 is deliberately not sorted by index. Index 5 grows the four entries to six,
  // and the file ends in "fivezero", although record 0 comes first in the directory.
  const StoreChange both[3] = {{5, reinterpret_cast<const uint8_t*>("five"), 4},
                               {2, nullptr, 0},
                               {0, reinterpret_cast<const uint8_t*>("zero"), 4}};
  ASSERT_EQ(write_records(game.store, both, 3), StoreStatus::OK);
  f = read_file(game.store.path);
  EXPECT_EQ(directory(f).size(), 6u);
  EXPECT_EQ(record_of(f, 0), "zero");
  EXPECT_EQ(record_of(f, 2), "");
  EXPECT_EQ(record_of(f, 3), "two's movie");
  EXPECT_EQ(record_of(f, 5), "five");
  EXPECT_EQ(f.substr(f.size() - 8), "fivezero") << "new copies appended in the order given";
}

// Stands outside the fixture, so it enters and removes a temporary directory itself.
TEST(LevelStoreBytes, WriteBe32IsBigEndian) {
  std::string dir = burk_test::enter_temp_dir("be32");
  ASSERT_FALSE(dir.empty());
  FILE* f = fopen("n", "wb");
  ASSERT_TRUE(f);
  // The bytes go straight to the descriptor and past the buffer of f. Nothing is written through f
  // itself, so the two cannot get out of order.
  EXPECT_TRUE(write_be32(fileno(f), 0x01020384u));
  fclose(f);
  EXPECT_EQ(read_file("n"), std::string("\x01\x02\x03\x84", 4));
  burk_test::leave_temp_dir();
  std::filesystem::remove_all(dir);
}

}  // namespace
