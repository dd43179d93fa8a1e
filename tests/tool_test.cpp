// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool run as a process: the store subcommands, their refusals
// and exit statuses, and the round trip of a layout through its text.
#include <gtest/gtest.h>

#include "shell/game_run.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_names.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/movie_text.h"
#include "shell/movie_track.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using burk_test::ToolRun;
// Runs the tool in the current directory with stdout and stderr in files.
ToolRun tool(const std::vector<std::string>& args) { return burk_test::run_tool(args); }

std::string fixture(const char* name) { return burk_test::source_dir() + "/tests/fixtures/" + name; }

// Names the file that the test's own in-process record calls work on. The tool runs as a separate
// process and is told its store separately, with --store or by its default place.
void point_store_at(Game& game, const char* path) {
  name_store(game.store, path);
}

// A store holding level 1 = the built-in layout with the built-in movie.
void make_builtin_store(Game& game, const char* path) {
  // Eight bytes make an empty store: the magic and a record count of zero. The length is passed
  // because the literal holds NULs, at which a plain C string would end.
  ASSERT_TRUE(burk_test::write_file(path, std::string("BURK\0\0\0\0", 8)));
  point_store_at(game, path);
  // Each level owns two neighbouring records, the layout at 2(n-1) and the movie right after it,
  // so records 0 and 1 are level 1. By the same rule level 7 further down is read back from record
  // 12 and level 3 from record 4.
  ASSERT_EQ(write_record(game.store, 0, BUILTIN_LEVEL, PACKED_LEVEL_SIZE), StoreStatus::OK);
  ASSERT_EQ(write_record(game.store, 1, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH), StoreStatus::OK);
}

// Each test runs in its own temporary directory, so relative store and file names cannot meet
// those of another test. The Game member serves the in-process calls that prepare a store or read
// back what the tool wrote; the two processes share nothing but files.
class Tool : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override { dir = burk_test::enter_temp_dir("tool"); }
  void TearDown() override { burk_test::leave_temp_dir(); }
  // Absolute path of the test's directory, for messages in which the tool prints full paths. It
  // also stands where the tool looks for ~/.burrowkin.
  std::string dir;
};

// The line replay prints for the built-in movie. Tests with the same movie stored as level 1 swap
// the first seven characters, "level=0", for "level=1". The 4392 ticks are 73 seconds and 12 ticks
// at 60 a second, which list prints as 73.12.
const char LEVEL0_LINE[] =
    "level=0 outcome=escaped ticks=4392 score=43450 stored_score=43450 flashing=1 hidden=1 penalties=0\n";

}  // namespace

TEST_F(Tool, BadArgumentsExitTwoWithAMessage) {
  // Several cases sit just past a limit: a store holds at most 800 records, two to a level, so 401
  // is the first level number too high, and phases run from 0 to 23, so 24 is the first bad one.
  // Others give an argument too many, leave out an option's value, or try to write to level 0,
  // which is built in and has no place in a store.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"replay"},
      {"replay", "401"},
      {"replay", "-1"},
      {"replay", "1x"},
      {"export", "0", "a", "b"},
      {"import", "0", fixture("needs_dig.txt")},
      {"list", "--force"},
      {"replay", "0", "--write"},
      {"solve", "0", "--write"},
      {"solve", "1", "--name", "a name far longer than sixteen"},
      {"solve", "1", "--phase", "24"},
      {"list", "--store"},
      {"movie"},
      {"movie", "0", "a", "b"},
      {"movie", "0", "--seconds", "5"},
      {"export", "0", "--save", "x.txt"},
      {"track"},
      {"track", "0", "a", "b"},
  };
  for (const auto& args : cases) {
    ToolRun r = tool(args);
    // The joined command line goes into every failure message, since the loop alone would not tell
    // which case failed.
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_FALSE(r.err.empty()) << shown;
    // A refusal leaves stdout empty, so a script that reads the output cannot take an error text
    // for a result.
    EXPECT_TRUE(r.out.empty()) << shown;
  }
  // Help that was asked for is a success and goes to stdout, unlike the empty command line above,
  // which is an error.
  ToolRun help = tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: burrowkin-tool"), std::string::npos);
}

TEST_F(Tool, AnOptionOfAnotherCommandIsRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // None of the files named here exist, and a missing store or input also ends with status 2. The
  // status alone would therefore prove little; the message shows that the option itself was
  // refused.
  const Case cases[] = {
      {{"list", "--quiet"}, "--quiet is an option of solve, not of list"},
      {{"import", "1", "x.txt", "--threads", "2"}, "--threads is an option of solve, not of import"},
      {{"solve", "1", "--force"}, "--force is an option of import or pack, not of solve"},
      {{"list", "--movie"}, "--movie is an option of export, not of list"},
      {{"verify", "--store", "s.bkl", "--beam", "9"}, "--beam is an option of solve, not of verify"},
  };
  for (const Case& c : cases) {
    ToolRun r = tool(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.message;
  }
}

TEST_F(Tool, ReplaysTheBuiltInMovieWithoutAStore) {
  ToolRun r = tool({"replay", "0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, LEVEL0_LINE);
  // A level of the store needs the store.
  EXPECT_EQ(tool({"replay", "1"}).status, 2);
}

TEST_F(Tool, ReplayListAndVerifyAStoredMovie) {
  make_builtin_store(game, "s.bkl");
  ToolRun r = tool({"replay", "1", "--store", "s.bkl"});
  EXPECT_EQ(r.status, 0);
  // The same layout and movie must give the same result from a store as from the program, so just
  // the level number may differ.
  EXPECT_EQ(r.out, std::string(LEVEL0_LINE).replace(0, 7, "level=1"));

  ToolRun list = tool({"list", "--store", "s.bkl"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out,
            "level=1 objects=12 enemies=3 hidden=3 flashing=3 movie=73.12 score=43450 name=\"grey mole\"\n");

  EXPECT_EQ(tool({"verify", "--store", "s.bkl"}).status, 0);

  // A movie whose score field claims one point more no longer verifies.
  uint8_t m[BUILTIN_MOVIE_LENGTH];
  // The change is made on a copy, because the built-in movie is shared by the whole test program.
  memcpy(m, BUILTIN_MOVIE, sizeof m);
  // The score is stored low byte first. 43450 is 0xA9BA, so raising the first byte from 0xBA to
  // 0xBB claims 43451 with no carry into the next byte.
  m[0]++;
  point_store_at(game, "s.bkl");
  ASSERT_EQ(write_record(game.store, 1, m, sizeof m), StoreStatus::OK);
  // Status 1 means the command ran but its answer is bad, here a run that does not give the stored
  // score. Status 2 is kept for bad arguments and for files that cannot be used.
  EXPECT_EQ(tool({"replay", "1", "--store", "s.bkl"}).status, 1);
  ToolRun v = tool({"verify", "--store", "s.bkl"});
  EXPECT_EQ(v.status, 1);
  EXPECT_NE(v.out.find("stored_score=43451"), std::string::npos);

  // A level without a movie replays nothing; verify passes over it.
  ASSERT_EQ(write_record(game.store, 1, nullptr, 0), StoreStatus::OK);
  // A record of length zero is how a level without a movie looks. Replay was asked for this one
  // movie and fails; verify looks for wrong movies, finds none and succeeds.
  EXPECT_EQ(tool({"replay", "1", "--store", "s.bkl"}).status, 1);
  ToolRun none = tool({"verify", "--store", "s.bkl"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "level=1 movie=none\n0 movies, 0 passed, 0 failed\n");
}

TEST_F(Tool, MovieWritesTheStoredMovieAsText) {
  // Level 0's built-in movie, read back byte for byte.
  ToolRun r = tool({"movie", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  // These three header lines are 12, 15 and 8 characters long, 35 together; the pairs follow them.
  EXPECT_EQ(r.out.substr(0, 35), "score 43450\nname grey mole\nphase 1\n");
  uint8_t back[MOVIE_CAPACITY];
  char error[128];
  // The parser returns the number of bytes it made, so this checks the length before the contents
  // are compared.
  ASSERT_EQ(parse_movie_text(r.out.c_str(), back, MOVIE_CAPACITY, error, sizeof error), BUILTIN_MOVIE_LENGTH)
      << error;
  EXPECT_EQ(memcmp(back, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH), 0);

  // A stored movie, into a file.
  make_builtin_store(game, "s.bkl");
  ASSERT_EQ(tool({"movie", "1", "m.txt", "--store", "s.bkl"}).status, 0);
  // The text does not mention the level number, so level 1 of the store must give exactly what
  // level 0 gave.
  EXPECT_EQ(burk_test::read_file("m.txt"), r.out);

  // A movie record is a 21-byte header followed by pairs of two bytes. 20 bytes miss the end of
  // the header, and 24 are the header, one pair and half of the next. The third record has a sound
  // size, 7 + 14 + 2 bytes, but the line break in its name would split the name line of the text.
  struct Case {
    const char* what;
    std::string record;   // the movie record of level 1
    int status;
    const char* message;
  } cases[] = {
      {"no movie", "", 1, "level 1 has no movie"},
      {"a header cut short", std::string(20, 'a'), 2, "damaged (20 bytes)"},
      {"half a pair", std::string(reinterpret_cast<const char*>(BUILTIN_MOVIE), 24), 2, "damaged (24 bytes)"},
      {"a line break in the name", std::string("\x10\0\0\0a\nb", 7) + std::string(14, '\0') + "\x05\x01", 2,
       "cannot be written as text"},
  };
  for (const Case& c : cases) {
    point_store_at(game, "s.bkl");
    // The length comes from the string and not from a terminator, since these records hold NULs.
    // The empty string of the first case stores a record of length zero.
    ASSERT_EQ(write_record(game.store, 1, reinterpret_cast<const uint8_t*>(c.record.data()), int(c.record.size())), StoreStatus::OK)
        << c.what;
    ToolRun m = tool({"movie", "1", "--store", "s.bkl"});
    EXPECT_EQ(m.status, c.status) << c.what;
    EXPECT_TRUE(m.out.empty()) << c.what;
    EXPECT_NE(m.err.find(c.message), std::string::npos) << c.what << ": " << m.err;
  }
  // Bytes after the name's end do not count: the text holds the name.
  std::string padded(reinterpret_cast<const char*>(BUILTIN_MOVIE), BUILTIN_MOVIE_LENGTH);
  // The name field starts at byte 4, after the score, and "grey mole" ends at byte 12. Byte 19 is
  // thus still in the header but behind the name, and changing it must not change the text.
  padded[19] = 'x';
  ASSERT_EQ(write_record(game.store, 1, reinterpret_cast<const uint8_t*>(padded.data()), int(padded.size())), StoreStatus::OK);
  EXPECT_EQ(tool({"movie", "1", "--store", "s.bkl"}).out, r.out);
}

// The tool writes the same track as the tests keep: level 1 of this store is
// the built-in level and movie.
TEST_F(Tool, TrackIsTheReplaysRunState) {
  make_builtin_store(game, "s.bkl");
  ToolRun r = tool({"track", "1", "t.track", "--store", "s.bkl"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunTrack written, builtin;
  std::string error;
  ASSERT_TRUE(parse_track(burk_test::read_file("t.track"), &written, &error)) << error;
  ReplayResult result;
  // The reference track is recorded in this process from level 0, while the tool replays level 1
  // of its store. Equal checks mean both runs went through the same states, not just to the same
  // end.
  ASSERT_TRUE(record_track(game, 0, &builtin, &result));
  EXPECT_EQ(written.checks, builtin.checks);
  EXPECT_EQ(written.end_tick, 4392);
  // The track keeps its result without the line feed, so one is added before it is compared with
  // the replay line.
  EXPECT_EQ(written.end_result + "\n", "level=1" + std::string(LEVEL0_LINE).substr(7));
  EXPECT_EQ(tool({"track", "0"}).out, format_track(0, builtin));
  EXPECT_EQ(tool({"track", "2", "--store", "s.bkl"}).status, 1);   // no movie
}

TEST_F(Tool, ExportThenImportGivesTheSame180Bytes) {
  ToolRun e = tool({"export", "0", "level0.txt"});
  ASSERT_EQ(e.status, 0) << e.err;
  // Into a store that does not exist yet: import makes it.
  ToolRun i = tool({"import", "7", "level0.txt", "--store", "new.bkl"});
  ASSERT_EQ(i.status, 0) << i.err;
  point_store_at(game, "new.bkl");
  uint8_t back[PACKED_LEVEL_SIZE + 1];
  // Record 12 is the layout of level 7. The buffer has one byte more than a layout, so the read is
  // not limited to the expected size.
  ASSERT_EQ(read_record(game.store, 12, back, sizeof back), PACKED_LEVEL_SIZE);
  EXPECT_EQ(memcmp(back, BUILTIN_LEVEL, PACKED_LEVEL_SIZE), 0);
  ToolRun again = tool({"export", "7", "--store", "new.bkl"});
  // Exporting the imported level must give the first text again, so neither direction loses or
  // reorders a cell.
  EXPECT_EQ(again.out, burk_test::read_file("level0.txt"));

  // Every fixture survives the trip too (comments and short lines dropped).
  for (const char* f : {"needs_dig.txt", "needs_ladders.txt", "needs_trap.txt", "unsolvable.txt"}) {
    std::string text = burk_test::read_file(fixture(f));
    uint8_t packed[PACKED_LEVEL_SIZE];
    char error[128];
    ASSERT_EQ(parse_level_text(text.c_str(), packed, error, sizeof error), 0) << f << ": " << error;
    // From the second fixture on, level 3 is already in the store, and import replaces an existing
    // level just with --force.
    ASSERT_EQ(tool({"import", "3", fixture(f), "--force", "--store", "new.bkl"}).status, 0) << f;
    ASSERT_EQ(read_record(game.store, 4, back, sizeof back), PACKED_LEVEL_SIZE);
    // The bytes are compared, not the texts: a fixture may hold comments and short lines, which an
    // export would not give back.
    EXPECT_EQ(memcmp(back, packed, PACKED_LEVEL_SIZE), 0) << f;
  }
}

// A level text's "; Name: hint" goes into levelnames.txt next to the store,
// where the game finds it for the layout imported; other lines stay.
TEST_F(Tool, ImportKeepsTheLevelsNameNextToTheStore) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  const std::string body = burk_test::read_file(fixture("needs_dig.txt"));
  // The line to be replaced is last and has no line feed, so the new line must neither be glued to
  // an old one nor leave a gap.
  ASSERT_TRUE(burk_test::write_file("burk/levelnames.txt", "# mine\n202 - Other: kept\n201 - Old: replaced"));
  ASSERT_TRUE(burk_test::write_file("named.txt", "; Long Drop: fall through; dig at the bottom\n" + body));
  ToolRun i = tool({"import", "201", "named.txt", "--store", "burk/levels.bkl"});
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_NE(i.out.find("its name and hint are in burk/levelnames.txt"), std::string::npos) << i.out;
  const std::string names = burk_test::read_file("burk/levelnames.txt");
  // The two kept lines are 7 and 18 characters long. The 26th character is the first of the new
  // line, so this also shows that nothing stands between them.
  EXPECT_EQ(names.substr(0, 26), "# mine\n202 - Other: kept\n2");
  EXPECT_EQ(names.find("Old"), std::string::npos) << names;
  uint8_t packed[PACKED_LEVEL_SIZE];
  char error[128];
  ASSERT_EQ(parse_level_text(body.c_str(), packed, error, sizeof error), 0);
  read_level_names();
  EXPECT_STREQ(level_name(201, packed), "Long Drop");
  EXPECT_STREQ(level_hint(201, packed), "fall through; dig at the bottom");
  // The hand-written line for 202 names no layout and answers for whichever one is asked about.
  // The line import writes for 201 holds for the imported layout alone, as the changed byte below
  // shows.
  EXPECT_STREQ(level_name(202, packed), "Other");
  // One flipped bit makes another layout, and the words for 201 must no longer be given for it.
  packed[0] ^= 0x10;
  EXPECT_EQ(level_name(201, packed), nullptr) << "another layout";

  // A name too long for the game is refused before the store is touched.
  const std::string store = burk_test::read_file("burk/levels.bkl");
  // 32 characters are one more than a name may have. The name is checked before any writing, so
  // the store must still hold the same bytes afterwards.
  ASSERT_TRUE(burk_test::write_file("long.txt", "; " + std::string(32, 'n') + ": hint\n" + body));
  ToolRun l = tool({"import", "203", "long.txt", "--store", "burk/levels.bkl"});
  EXPECT_EQ(l.status, 2);
  EXPECT_NE(l.err.find("long.txt:1: a level name has 1 to 31 characters"), std::string::npos) << l.err;
  EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store);
  // The names that were read live in the process, not in the test's directory, so they are cleared
  // before they can reach another test.
  clear_level_names();
}

// Whatever bytes the names file holds, import reads them through their
// lengths (a NUL-led last line once made it read before its buffer), keeps
// every other line as it was and adds its own; a name of blanks is refused.
TEST_F(Tool, ImportKeepsANamesFileOfAnyBytes) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  const std::string body = burk_test::read_file(fixture("needs_dig.txt"));
  ASSERT_TRUE(burk_test::write_file("named.txt", "; Drop: dig\n" + body));
  // Built by count, because a std::string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  // Each case gives the file before the import and the part that must still be there, byte for
  // byte, in front of the new line. A missing final line feed is added. In the last case "201 -
  // Old" goes because it holds words for the level, while the bare "201" holds none and stays.
  struct Case {
    const char* what;
    std::string names;
    std::string kept;   // what stays before the new line
  } cases[] = {
      {"a NUL-led last line", "202 - Kept\n" + nul + "x", "202 - Kept\n" + nul + "x\n"},
      {"a NUL alone", nul, nul + "\n"},
      {"a NUL inside a line", "202 - A" + nul + "B\n", "202 - A" + nul + "B\n"},
      {"no line feed at the end", "202 - Kept", "202 - Kept\n"},
      {"an overlong line", std::string(5000, 'x') + "\n203 - Also\n", std::string(5000, 'x') + "\n203 - Also\n"},
      {"the old words of the level", "201 - Old\n201\n", "201\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(burk_test::write_file("burk/levelnames.txt", c.names));
    // The store lives on from case to case, so level 201 is there from the second one on and needs
    // --force.
    ToolRun i = tool({"import", "201", "named.txt", "--force", "--store", "burk/levels.bkl"});
    ASSERT_EQ(i.status, 0) << i.err;
    const std::string names = burk_test::read_file("burk/levelnames.txt");
    // Both sides are std::string, so bytes after a NUL are compared as well. This one asserts,
    // since the next check reads from the position where the kept part ends.
    ASSERT_EQ(names.substr(0, c.kept.size()), c.kept);
    EXPECT_EQ(names.substr(c.kept.size(), 4), "201 ") << names;
    EXPECT_NE(names.find(" Drop: dig\n"), std::string::npos);
    read_level_names();
    uint8_t packed[PACKED_LEVEL_SIZE];
    char error[128];
    ASSERT_EQ(parse_level_text(body.c_str(), packed, error, sizeof error), 0);
    // The game's own reader must find the new name behind whatever bytes come before it.
    EXPECT_STREQ(level_name(201, packed), "Drop");
  }
  clear_level_names();

  ASSERT_TRUE(burk_test::write_file("blank.txt", "; \t : hint\n" + body));
  ToolRun b = tool({"import", "202", "blank.txt", "--store", "burk/levels.bkl"});
  EXPECT_EQ(b.status, 2);
  EXPECT_NE(b.err.find("blank.txt:1: a level name has 1 to 31 characters"), std::string::npos) << b.err;
}

TEST_F(Tool, ImportRefusesWithoutChangingTheStore) {
  make_builtin_store(game, "s.bkl");
  std::string before = burk_test::read_file("s.bkl");
  std::string two_heroes = burk_test::read_file(fixture("needs_ladders.txt"));
  // Turning the first treasure into a hero gives a text that parses but breaks the rule of one
  // player. The fixture must contain a '$'; without one, replace would throw.
  two_heroes.replace(two_heroes.find("$"), 1, "P");
  ASSERT_TRUE(burk_test::write_file("two.txt", two_heroes));
  ASSERT_TRUE(burk_test::write_file("bad.txt", "   P\n  ?\n"));

  // Status 1 is for input that was read and then refused by a rule, 2 for input that could not be
  // read at all. The bad character stands on the second line, and the message must name that line.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"import", "2", "two.txt"}, 1, "level must have exactly 1 player"},
      {{"import", "1", fixture("needs_dig.txt")}, 1, "--force"},
      {{"import", "2", "bad.txt"}, 2, "bad.txt:2: unknown cell character '?'"},
      {{"import", "2", "missing.txt"}, 2, "cannot open missing.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--store", "s.bkl"});
    ToolRun r = tool(args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The whole file is compared, so a refused import may not even rewrite the store with equal
    // records in another order.
    EXPECT_EQ(burk_test::read_file("s.bkl"), before) << c.message;
  }

  // With --force the layout is replaced and its stale movie deleted.
  ToolRun r = tool({"import", "1", fixture("needs_dig.txt"), "--force", "--store", "s.bkl"});
  EXPECT_EQ(r.status, 0) << r.err;
  point_store_at(game, "s.bkl");
  uint8_t buf[MOVIE_CAPACITY];
  // The old movie was played on the old layout and means nothing on the new one, so import must
  // leave its record empty.
  EXPECT_EQ(read_record(game.store, 1, buf, sizeof buf), 0);
  // The name in the list came from the movie, so it disappears together with it.
  EXPECT_EQ(tool({"list", "--store", "s.bkl"}).out,
            "level=1 objects=1 enemies=0 hidden=0 flashing=0 movie=none\n");
}

TEST_F(Tool, EverySubcommandRefusesADamagedStore) {
  // The store's numbers are big-endian, high byte first, unlike the score inside a movie.
  auto be32 = [](uint32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; k++) s[k] = char(v >> (24 - 8 * k));
    return s;
  };
  std::string layout(PACKED_LEVEL_SIZE, '\0');
  // The smallest sound store the damages are derived from: 8 bytes of magic and count, then an
  // 8-byte entry of offset and length for each record. Two entries end at byte 24, where the
  // 180-byte layout starts. The second record is empty and has offset 0.
  std::string sound = "BURK" + be32(2) + be32(24) + be32(180) + be32(0) + be32(0) + layout;
  // The damages keep the rest plausible, so that one rule at a time is broken. With 801 entries
  // the directory is complete and just the count is too high. A length of 181 from offset 24 ends
  // at 205 in a file of 204 bytes. With four entries the layout fills bytes 40 to 219, and a
  // record at 100 lies inside it.
  struct Damage {
    const char* what;
    std::string bytes;
  } stores[] = {
      {"short header", "BUR"},
      {"wrong magic", "KRUB" + be32(0)},
      {"count above 800", "BURK" + be32(801) + std::string(8 * 801, '\0')},
      {"directory past the end", "BURK" + be32(5) + be32(0)},
      {"record past the end", "BURK" + be32(2) + be32(24) + be32(181) + be32(0) + be32(0) + layout},
      {"record inside the directory", "BURK" + be32(2) + be32(8) + be32(180) + be32(0) + be32(0) + layout},
      {"empty record inside another",
       "BURK" + be32(2) + be32(24) + be32(180) + be32(100) + be32(0) + layout},
      {"overlapping records",
       "BURK" + be32(4) + be32(40) + be32(180) + be32(0) + be32(0) + be32(100) + be32(21) + be32(0) + be32(0) +
           layout},
  };
  ASSERT_EQ(tool({"list", "--store", "sound.bkl"}).status, 2);   // missing
  ASSERT_TRUE(burk_test::write_file("sound.bkl", sound));
  // The undamaged store must be accepted first; otherwise the refusals below could come from the
  // way these bytes are built.
  ASSERT_EQ(tool({"list", "--store", "sound.bkl"}).status, 0);
  ASSERT_TRUE(burk_test::write_file("lvl.txt", burk_test::read_file(fixture("needs_dig.txt"))));

  // Replay 0 is in the list although level 0 needs no store: a store that is named on the command
  // line must be sound even when the command could do without it.
  const std::vector<std::vector<std::string>> commands = {
      {"list"},          {"verify"},           {"replay", "1"},     {"movie", "1"},
      {"export", "1"},   {"render", "1", "x.png"}, {"solve", "1", "--write"},
      {"import", "1", "lvl.txt", "--force"},     {"replay", "0"},  {"track", "1"},
  };
  for (const Damage& d : stores) {
    ASSERT_TRUE(burk_test::write_file("bad.bkl", d.bytes));
    // Taken by value, because the store option is appended for each run and the shared list must
    // stay as it is.
    for (auto args : commands) {
      args.insert(args.end(), {"--store", "bad.bkl"});
      ToolRun r = tool(args);
      EXPECT_EQ(r.status, 2) << d.what << ": " << args[0];
      EXPECT_NE(r.err.find("bad.bkl"), std::string::npos) << d.what << ": " << args[0] << ": " << r.err;
      EXPECT_EQ(burk_test::read_file("bad.bkl"), d.bytes) << d.what << ": " << args[0];
      struct stat st;
      // levels.new is the name a store write needs next to the store. A refusal must come before
      // it is made, and before a picture is started.
      EXPECT_NE(stat("levels.new", &st), 0) << d.what;
      EXPECT_NE(stat("x.png", &st), 0) << d.what;
    }
  }
}

TEST_F(Tool, RendersTheLevelAsARunStarts) {
  std::string data = burk_test::binary_dir() + "/data";
  struct stat st;
  if (stat((data + "/redbrick.lbm").c_str(), &st) != 0) GTEST_SKIP() << "no game data built in " << data;
  // The tool looks for the graphics in ./data, so the built data is linked into the test's
  // directory.
  ASSERT_EQ(symlink(data.c_str(), "data"), 0);
  ToolRun r = tool({"render", "0", "level0.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  std::string png = burk_test::read_file("level0.png");
  // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and a
  // checksum. The fields read below all lie within these 33.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // IHDR: 640 x 480, 8-bit palette.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // 640 is 0x0280 and 480 is 0x01E0, each as four bytes, high byte first. The explicit length
  // keeps the NULs.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
  // Not a blank picture: the field has many colours, so it does not compress to nothing.
  EXPECT_GT(png.size(), 4000u);

  EXPECT_EQ(tool({"render", "0", "no-such-dir/x.png"}).status, 2);

  // For designers: what play hides shows, the rest is drawn the same.
  ASSERT_TRUE(burk_test::write_file("hidden.txt", "\n  #X#  %%%  S\n  P  E  $   S\n########################\n" + std::string(11, '\n')));
  ASSERT_EQ(tool({"import", "1", "hidden.txt", "--store", "s.bkl"}).status, 0);
  ASSERT_EQ(tool({"render", "1", "plain.png", "--store", "s.bkl"}).status, 0);
  ToolRun d = tool({"render", "1", "designer.png", "--designer", "--store", "s.bkl"});
  ASSERT_EQ(d.status, 0) << d.err;
  // PNG data is compressed, so equal cells cannot be found in it; as PPM each pixel is three plain
  // bytes at a place that can be computed.
  ASSERT_EQ(system("pngtopnm plain.png > plain.ppm && pngtopnm designer.png > designer.ppm"), 0);
  const std::string plain = burk_test::read_file("plain.ppm"), designer = burk_test::read_file("designer.ppm");
  ASSERT_EQ(plain.size(), designer.size());
  // What is left after the pixels is the text header. Both files have the same size, so one header
  // length serves for both.
  const size_t header = plain.size() - 640 * 480 * 3;
  // A cell is 24 x 24 pixels, with the field starting 32 pixels from the left and 60 from the top.
  // Cell 12,2 thus starts at x 320 and covers y 108 to 131, and each of its rows is 72 bytes. One
  // differing row is enough.
  auto cell_differs = [&](int col, int row) {
    for (int y = 60 + 24 * row; y < 84 + 24 * row; ++y)
      if (plain.compare(header + size_t(3 * (640 * y + 32 + 24 * col)), 72, designer, header + size_t(3 * (640 * y + 32 + 24 * col)), 72) != 0)
        return true;
    return false;
  };
  // Column and row, counted from 0, of cells in the level text above. Cells with X, %, S, P or E
  // must look different in the designer's picture; those with # or $ and the empty one must be
  // identical, so the marks may not spill into them.
  struct Cell {
    int c, r;
    bool marked;
  } cells[] = {{2, 1, false}, {3, 1, true}, {7, 1, true}, {8, 1, true}, {12, 1, true}, {12, 2, true},
               {2, 2, true},  {5, 2, true}, {0, 3, false}, {20, 2, false}, {8, 2, false}};
  for (const Cell& c : cells) EXPECT_EQ(cell_differs(c.c, c.r), c.marked) << c.c << "," << c.r;
  EXPECT_EQ(tool({"list", "--designer", "--store", "s.bkl"}).status, 2);
}

// Without --store the tool works on the store of the burrowkin command in
// ~/.burrowkin and takes the graphics sets from there first. It never makes
// a store there: an empty one would keep the game from copying its levels.
TEST_F(Tool, DefaultsAreThePlayersDirectory) {
  ToolRun r = tool({"import", "1", fixture("needs_dig.txt")});
  EXPECT_EQ(r.status, 2);
  // The message gives the full path, so the player sees which store was looked for.
  EXPECT_NE(r.err.find("no store " + dir + "/.burrowkin/burk/levels.bkl yet"), std::string::npos) << r.err;
  struct stat st;
  // The refused import may not have left an empty store behind.
  EXPECT_NE(stat(".burrowkin/burk/levels.bkl", &st), 0);

  ASSERT_EQ(mkdir(".burrowkin", 0700), 0);
  ASSERT_EQ(mkdir(".burrowkin/burk", 0700), 0);
  make_builtin_store(game, ".burrowkin/burk/levels.bkl");
  EXPECT_EQ(tool({"list"}).out.rfind("level=1 ", 0), 0u);

  // A set named there that does not load gives way to the shipped one,
  // looked for in the player's directory first.
  ASSERT_TRUE(burk_test::write_file(".burrowkin/burk/burkrc", "background=nosuch.lbm\n"));
  // No graphics are linked into this directory, so the render must fail. That is wanted here: the
  // error then lists the places searched, and their order can be checked.
  r = tool({"render", "1", "x.png"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("(searched " + dir + "/.burrowkin/burk/redbrick.lbm, data/redbrick.lbm"), std::string::npos)
      << r.err;
  // Falling back to the shipped set is not silent: the settings file and the set it names are
  // reported as well.
  EXPECT_NE(r.err.find("burrowkin-tool: " + dir + "/.burrowkin/burk/burkrc: the background set nosuch.lbm does not load"),
            std::string::npos)
      << r.err;

  r = tool({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("burrowkin-tool ", 0), 0u) << r.out;
  // Two dots in the whole output: a version of three parts and no sentence after it.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '.'), 2) << r.out;
}

// A tool run bounded in time: a command that would wait on a FIFO fails.
ToolRun bounded_tool(const std::vector<std::string>& args) {
  // timeout ends a run that hangs and then gives a status of its own, 124, which no expectation
  // here accepts. Arguments are put in single quotes, so they may not contain one themselves.
  std::string cmd = "timeout 20 '" + burk_test::binary_dir() + "/burrowkin-tool'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  // With stdin at /dev/null the tool cannot wait for a terminal. Each call overwrites both output
  // files, so they are read back before the next one.
  cmd += " >tool.out 2>tool.err </dev/null";
  int raw = system(cmd.c_str());
  // -1 stands for a shell that did not exit normally and cannot be mistaken for one of the tool's
  // statuses.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, burk_test::read_file("tool.out"), burk_test::read_file("tool.err")};
}

// What a store write did, or why nothing was changed, in words; the tool
// never leaves a log in the directory it runs in.
TEST_F(Tool, StoreWritesSayWhatHappened) {
  make_builtin_store(game, "s.bkl");
  // Preparing the store wrote from this process, which may have the log open. It is closed and
  // removed, so a log found later can only be the tool's.
  close_log();
  unlink("BURKINFO.LOG");   // the test's own writes above
  const std::string level = fixture("needs_dig.txt");
  ToolRun r = bounded_tool({"import", "1", level, "--force", "--store", "s.bkl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "level 1 stored in s.bkl; its old movie was deleted\n");
  r = bounded_tool({"import", "2", level, "--store", "s.bkl"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Level 2 is new and had no movie, so the message must not speak of deleting one.
  EXPECT_EQ(r.out, "level 2 stored in s.bkl\n");
  struct stat st;
  EXPECT_NE(stat("BURKINFO.LOG", &st), 0) << "no log where the tool runs";

  const std::string before = burk_test::read_file("s.bkl");
  // The target of the link used below. Its contents show whether a write went through the link.
  ASSERT_TRUE(burk_test::write_file("victim", "precious"));
  struct Case {
    const char* what;
    std::function<void()> set_up, undo;
    const char* message;
  } cases[] = {
      {"read-only store", [] { chmod("s.bkl", 0444); }, [] { chmod("s.bkl", 0644); }, "is read-only"},
      {"link at levels.new", [] { symlink("victim", "levels.new"); }, [] { unlink("levels.new"); },
       "levels.new next to the store is a link"},
      {"FIFO at levels.new", [] { mkfifo("levels.new", 0600); }, [] { unlink("levels.new"); },
       "levels.new next to the store is a link, a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set_up();
    r = bounded_tool({"import", "3", level, "--store", "s.bkl"});
    // The obstacle is removed before the results are checked, so the store can be read and the
    // next case starts without it.
    c.undo();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("level 3 was not stored, s.bkl is unchanged: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The reason has to be given in words, not as an error code.
    EXPECT_EQ(r.err.find("code"), std::string::npos) << r.err;
    EXPECT_EQ(burk_test::read_file("s.bkl"), before);
    EXPECT_EQ(burk_test::read_file("victim"), "precious");
  }

  // A FIFO as the store: refused at once by every command.
  ASSERT_EQ(mkfifo("fifo.bkl", 0600), 0);
  // Opening a FIFO to read normally waits until someone opens it to write, so these commands would
  // hang if they did not look at the kind of file first. The time limit turns such a hang into a
  // failure.
  for (auto args : std::vector<std::vector<std::string>>{{"list"}, {"import", "1", level}, {"replay", "1"}}) {
    args.insert(args.end(), {"--store", "fifo.bkl"});
    r = bounded_tool(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << args[0] << ": " << r.err;
  }
}

// A level file carries the layout, the name, the hint and the movie from one
// store to another; a movie that does not pass the layout it comes with is
// refused, and then nothing is stored.
TEST_F(Tool, ALevelFileTravelsWholeBetweenStores) {
  ASSERT_EQ(mkdir("a", 0700), 0);
  ASSERT_EQ(mkdir("b", 0700), 0);
  make_builtin_store(game, "a/levels.bkl");
  ASSERT_TRUE(burk_test::write_file("a/levelnames.txt", "001 - Grey Hall: the flashing ones first, then up\n"));
  ToolRun e = tool({"export", "1", "one.txt", "--movie", "--store", "a/levels.bkl"});
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string text = burk_test::read_file("one.txt");
  // The words lead the file as a comment line, without the level number. That is why the same file
  // can be imported under another number.
  EXPECT_EQ(text.substr(0, 46), "; Grey Hall: the flashing ones first, then up\n");
  ToolRun i = tool({"import", "5", "one.txt", "--store", "b/levels.bkl"});
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_NE(i.out.find("level 5 stored in b/levels.bkl with its movie"), std::string::npos) << i.out;
  ToolRun back = tool({"export", "5", "--movie", "--store", "b/levels.bkl"});
  // Level 5 of the second store gives back the text that level 1 of the first gave, so layout,
  // words and movie all arrived and the number left no trace.
  EXPECT_EQ(back.out, text);
  point_store_at(game, "b/levels.bkl");
  uint8_t bytes[MOVIE_CAPACITY];
  ASSERT_EQ(read_record(game.store, layout_record(5), bytes, sizeof bytes), PACKED_LEVEL_SIZE);
  EXPECT_EQ(memcmp(bytes, BUILTIN_LEVEL, PACKED_LEVEL_SIZE), 0);
  ASSERT_EQ(read_record(game.store, movie_record(5), bytes, sizeof bytes), BUILTIN_MOVIE_LENGTH);
  EXPECT_EQ(memcmp(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH), 0);
  // These names lie beside store b and not in the default place, so the reader is given the
  // store's path.
  read_level_names_beside("b/levels.bkl");
  EXPECT_STREQ(level_name(5, BUILTIN_LEVEL), "Grey Hall");
  EXPECT_STREQ(level_hint(5, BUILTIN_LEVEL), "the flashing ones first, then up");
  clear_level_names();
  EXPECT_EQ(tool({"verify", "--store", "b/levels.bkl"}).status, 0);
  // Without --movie only the words and the layout; a plain layout reads as before.
  EXPECT_EQ(tool({"export", "5", "--store", "b/levels.bkl"}).out, text.substr(0, text.find("score ")));

  const std::string movie_text = text.substr(text.find("score "));
  // The line of words is skipped. 15 rows of 24 cells and a line feed are 375 characters, which
  // leaves a layout without words to put the cases together from.
  const std::string rows = text.substr(text.find('\n') + 1, 15 * 25);
  std::string claims_more = movie_text;
  claims_more.replace(0, 11, "score 43451");
  // The hero walled in: no run escapes.
  const std::string walled = "\n @@@\n @P@ $\n @@@\n" + std::string(11, '\n');
  struct Case {
    const char* what;
    std::string file;
    int status;
    const char* message;
  } cases[] = {
      {"another layout", walled + movie_text, 1, "the movie does not escape on this layout: the hero runs out"},
      {"a wrong score", rows + claims_more, 1, "the movie claims 43451 points, but its run on this layout scores 43450"},
      {"a bad pair", rows + movie_text.substr(0, movie_text.find("phase 1\n") + 8) + "3:9\n", 2, "x.txt:19: bad pair '3:9'"},
      {"no score", rows + "name grey mole\n5:1 3:2\n", 2, "x.txt:17: score, name and phase must come before"},
      {"a stray row", rows + "  ##\n", 2, "x.txt:16: more than 15 rows"},
  };
  const std::string before = burk_test::read_file("b/levels.bkl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(burk_test::write_file("x.txt", c.file));
    ToolRun r = tool({"import", "6", "x.txt", "--store", "b/levels.bkl"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The layout in these files may be sound while the movie is not, so an unchanged store shows
    // that no half of the file was stored.
    EXPECT_EQ(burk_test::read_file("b/levels.bkl"), before);
  }
}

// pack builds a store of level files with their words and masters, checks
// it as the game reads it, and refuses what would not play.
TEST_F(Tool, PackBuildsAndChecksAStoreOfLevelFiles) {
  const std::string f = burk_test::source_dir() + "/tests/fixtures/pack/";
  ToolRun r = tool({"pack", "set-1.bkl", f + "one.txt", f + "two.txt", f + "three.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two masters for three levels: a level file without a movie is accepted into a pack.
  EXPECT_NE(r.out.find("pack set-1.bkl: 3 levels, 2 masters, every master replays\n"), std::string::npos) << r.out;
  EXPECT_EQ(tool({"verify", "--store", "set-1.bkl"}).status, 0);
  char words[PACK_WORDS_MAX];
  ASSERT_GT(read_pack_words("set-1.bkl", words, sizeof words), 0);
  // The words are kept with the pack and begin with the number of its first level, which comes
  // from the order of the files.
  EXPECT_EQ(std::string(words).substr(0, 4), "001 ");
  const std::string before = burk_test::read_file("set-1.bkl");
  std::string bad = burk_test::read_file(f + "one.txt");
  // The first capital P in the file must be the hero, so the fixture's line of words may not
  // contain one. The new place is searched from the second line on, which leaves that line alone
  // and keeps the count at one hero.
  bad.replace(bad.find("P"), 1, " ");
  bad.replace(bad.find(" ", bad.find('\n') + 1), 1, "P");   // the hero elsewhere: the master no longer passes
  ASSERT_TRUE(burk_test::write_file("bad.txt", bad));
  // The second case has --force and still may not touch the old pack: the levels are checked
  // before the file is replaced. Its message says level 2 because bad.txt is the second file
  // given.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"pack", "set-1.bkl", f + "one.txt"}, 1, "set-1.bkl is already there; --force replaces it"},
      {{"pack", "set-1.bkl", f + "two.txt", "bad.txt", "--force"}, 1, "bad.txt (level 2): the movie"},
      {{"pack", "a pack.bkl", f + "two.txt"}, 2, "a pack's file name has only letters"},
      {{"pack", "set-1.bkl"}, 2, "pack needs FILE LEVEL.txt..."},
      {{"pack", "set-2.bkl", f + "two.txt", "--store", "set-1.bkl"}, 2, "pack makes the store FILE; it takes no --store"},
  };
  for (const Case& c : cases) {
    ToolRun t = tool(c.args);
    EXPECT_EQ(t.status, c.status) << c.message;
    EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
    // Compared after every case, including those that name another pack, since none of them may
    // change this one.
    EXPECT_EQ(burk_test::read_file("set-1.bkl"), before) << c.message;
  }
}
