// SPDX-License-Identifier: GPL-2.0-or-later
// The solver, run through burrowkin-tool: small levels with known outcomes,
// and the movie it writes replaying to exactly the result it printed; and
// its estimate of the way through bricks, which guides the search.
#include <gtest/gtest.h>

#include "shell/game_run.h"
#include "tests/support/support.h"

// The tool's sources are not part of the core library.
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"

#include "play/tick.h"
#include "shell/movie.h"
#include "shell/replay.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

using burk_test::ToolRun;
ToolRun tool(const std::vector<std::string>& args) { return burk_test::run_tool(args); }

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// The value of key=... in a line of key=value pairs; empty when absent.
std::string value_of(const std::string& line, const std::string& key) {
  std::string padded = " " + line + " ";
  size_t at = padded.find(" " + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return padded.substr(at, padded.find(' ', at) - at);
}

class Solver : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override { burk_test::enter_temp_dir("solver"); }
  void TearDown() override { burk_test::leave_temp_dir(); }
};

}  // namespace

TEST_F(Solver, SmallLevelsWithKnownOutcomes) {
  struct Case {
    const char* file;
    bool solvable;
    const char* penalties;   // of the run found
  } cases[] = {
      {"needs_dig.txt", true, "0"},
      {"needs_ladders.txt", true, "0"},
      // Passing costs the trapping penalty: there is no other way.
      {"needs_trap.txt", true, "1"},
      // The bar above the enemy goes round it: no penalty.
      {"trap_or_detour.txt", true, "0"},
      {"unsolvable.txt", false, ""},
  };
  int level = 0;
  for (const Case& c : cases) {
    level++;
    std::string n = std::to_string(level);
    std::string path = burk_test::source_dir() + "/tests/fixtures/" + c.file;
    ASSERT_EQ(tool({"import", n, path, "--store", "s.bkl"}).status, 0) << c.file;
    std::string before = burk_test::read_file("s.bkl");

    // One narrow beam is enough for these; a budget of states, not of time,
    // keeps the result the same on a slow machine.
    ToolRun s = tool({"solve", n, "--write", "--beam", "250", "--states", "400000", "--store", "s.bkl"});
    std::string line = first_line(s.out);
    if (!c.solvable) {
      EXPECT_EQ(s.status, 1) << c.file;
      EXPECT_EQ(value_of(line, "outcome"), "unsolved") << line;
      EXPECT_EQ(burk_test::read_file("s.bkl"), before) << "an unsolved level keeps its store";
      continue;
    }
    ASSERT_EQ(s.status, 0) << c.file << ": " << s.out << s.err;
    EXPECT_EQ(value_of(line, "outcome"), "escaped") << line;
    EXPECT_EQ(value_of(line, "penalties"), c.penalties) << line;
    EXPECT_NE(value_of(line, "search_seconds"), "") << line;

    // The stored movie replays to the very line the solver printed.
    ToolRun r = tool({"replay", n, "--store", "s.bkl"});
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(first_line(r.out), line.substr(0, line.find(" phase="))) << c.file;
    ToolRun list = tool({"list", "--store", "s.bkl"});
    EXPECT_NE(list.out.find("level=" + n + " objects=1"), std::string::npos);
  }
  ToolRun list = tool({"list", "--store", "s.bkl"});
  EXPECT_NE(list.out.find("name=\"solver\""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("level=5 objects=1 enemies=0 hidden=0 flashing=0 movie=none"), std::string::npos);
}

// A level that cannot be passed whatever the hero does is said to be so
// before any search, with the cell that cannot be reached.
TEST_F(Solver, UnreachableObjectOrExitIsNamedBeforeAnySearch) {
  struct Case {
    const char* file;
    const char* words;
  } cases[] = {
      {"unsolvable.txt", "unsolvable: the object at column 11, row 6 cannot be reached"},
      {"exit_walled_in.txt", "unsolvable: the exit at column 23, row 1 cannot be reached"},
  };
  for (const Case& c : cases) {
    std::string path = burk_test::source_dir() + "/tests/fixtures/" + c.file;
    ASSERT_EQ(tool({"import", "1", path, "--force", "--store", "s.bkl"}).status, 0) << c.file;
    ToolRun s = tool({"solve", "1", "--store", "s.bkl"});
    std::string line = first_line(s.out);
    EXPECT_EQ(s.status, 1) << c.file;
    EXPECT_EQ(value_of(line, "outcome"), "unsolved") << line;
    EXPECT_EQ(value_of(line, "stop"), "unreachable") << line;
    EXPECT_EQ(value_of(line, "expanded"), "0") << "no state was searched: " << line;
    EXPECT_EQ(value_of(line, "objects"), "0/1") << line;
    EXPECT_EQ(s.out.substr(line.size() + 1), std::string(c.words) + "\n") << c.file;
  }
}

// The search's options take the values the help names, and no others.
TEST_F(Solver, OptionsTakeTheRangesTheHelpNames) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/straight_out.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  std::string help = tool({"--help"}).out;
  for (const char* said : {"--states the\n", "states expanded, 1 to 2000000000", "side by side, 1 to 64",
                           "(0 to\n", "--beam searches one beam width only (1 to 16000)"})
    EXPECT_NE(help.find(said), std::string::npos) << said;
  struct Case {
    const char* option;
    const char* value;
    int status;
  } cases[] = {
      {"--beam", "0", 2},      {"--beam", "16001", 2},       {"--beam", "100000", 2}, {"--beam", "16000", 0},
      {"--beam", "1", 0},      {"--states", "0", 2},         {"--states", "2000000001", 2},
      {"--states", "2000000000", 0},                          {"--states", "-5", 2},   {"--threads", "0", 2},
      {"--threads", "65", 2},  {"--threads", "64", 0},       {"--phase", "-1", 2},    {"--phase", "23", 0},
  };
  for (const Case& c : cases) {
    ToolRun r = tool({"solve", "1", c.option, c.value, "--quiet", "--store", "s.bkl"});
    EXPECT_EQ(r.status, c.status) << c.option << " " << c.value << ": " << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(c.option), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(std::string("not \"") + c.value + "\""), std::string::npos) << r.err;
    }
  }
}

TEST_F(Solver, WritesUnderTheGivenName) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_ladders.txt";
  ASSERT_EQ(tool({"import", "9", path, "--store", "s.bkl"}).status, 0);
  // Without --write nothing is stored.
  std::string before = burk_test::read_file("s.bkl");
  // The default widening, stopped by a budget of states.
  ASSERT_EQ(tool({"solve", "9", "--states", "100000", "--save", "m.txt", "--store", "s.bkl"}).status, 0);
  EXPECT_EQ(burk_test::read_file("s.bkl"), before);
  // --save writes the movie as text, under the player name it would be stored with.
  std::string text = burk_test::read_file("m.txt");
  EXPECT_EQ(text.substr(0, 6), "score ") << text;
  EXPECT_NE(text.find("\nname solver\nphase "), std::string::npos) << text;
  ASSERT_EQ(tool({"solve", "9", "--write", "--name", "Ann Designer", "--beam", "250", "--store", "s.bkl"}).status, 0);
  EXPECT_NE(tool({"list", "--store", "s.bkl"}).out.find("name=\"Ann Designer\""), std::string::npos);
  EXPECT_EQ(tool({"verify", "--store", "s.bkl"}).status, 0);
}

// Level 0, phase 0: the flashing object lies under two rows of bricks, so
// reaching it takes a staircase of three holes. Each hole dug in the right
// place shortens the estimate by one dig while it stays open.
TEST(SolverEstimate, EveryHoleOfAStaircaseCounts) {
  Game game{};
  ASSERT_TRUE(headless_begin(game, 0, false, 0));
  const int flashing = game.run.scoring.flashing.cell;
  ASSERT_EQ(flashing, 6 * MAP_COLUMNS + 2 + 7);
  auto from_hero = [&] { return estimate_ticks(game.run, cell_at(game.run.hero_state.hero.x, game.run.hero_state.hero.y), flashing); };
  int ticks = 0;
  MovieTail tail = movie_tail(game.movie);
  ASSERT_EQ(run_macro(game.run, tail, MACRO_LEFT, &ticks), MACRO_DECISION);   // to row 3, column 8
  const int before = from_hero();
  ASSERT_GT(before, 0);
  struct Stage {
    int move;
    int fewer_digs;   // than before the first hole
  } stages[] = {
      {MACRO_DIG_LEFT, 1},    // row 4, column 7
      {MACRO_RIGHT, 1},       // the hole is left behind, not yet used
      {MACRO_DIG_LEFT, 2},    // row 4, column 8
  };
  const int dig = DIG_UNITS * UNIT_TICKS;
  for (const Stage& st : stages) {
    ASSERT_EQ(run_macro(game.run, tail, st.move, &ticks), MACRO_DECISION) << st.move;
    int walk = estimate_ticks(game.run, cell_at(game.run.hero_state.hero.x, game.run.hero_state.hero.y), 3 * MAP_COLUMNS + 2 + 8);
    EXPECT_LE(from_hero(), before - st.fewer_digs * dig + walk) << st.move;
  }
  // In the hole: the last dig is beside him.
  ASSERT_EQ(run_macro(game.run, tail, MACRO_LEFT, &ticks), MACRO_DECISION);
  EXPECT_EQ(cell_at(game.run.hero_state.hero.x, game.run.hero_state.hero.y), 4 * MAP_COLUMNS + 2 + 8);
  EXPECT_LT(from_hero(), before - 2 * dig);
  // Into a solid block there is no way at all.
  EXPECT_EQ(estimate_ticks(game.run, FIRST_FIELD_CELL, 4 * MAP_COLUMNS + 2 + 11), -1);
}

// The object lies on the straight way out, so the first run found is the
// quickest there is: with a beam of one, every state left out is bounded
// below it, and the search says so instead of widening on.
TEST_F(Solver, StopsWhenTheBoundProvesTheBest) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/straight_out.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  struct Case {
    std::vector<std::string> options;
    const char* stop;
  } cases[] = {
      {{"--beam", "1"}, "bound"},
      {{}, "exhausted"},   // the default widening: nothing was left out at all
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"solve", "1", "--seconds", "60", "--store", "s.bkl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolRun s = tool(args);
    std::string line = first_line(s.out);
    ASSERT_EQ(s.status, 0) << line << s.err;
    EXPECT_EQ(value_of(line, "stop"), c.stop) << line;
    EXPECT_EQ(value_of(line, "ticks"), "25") << line;
    EXPECT_EQ(value_of(line, "score"), "30250") << line;
    // The progress goes to standard error, never into the result line.
    EXPECT_EQ(s.out.find("solve:"), std::string::npos) << s.out;
    EXPECT_NE(s.err.find("solve: "), std::string::npos) << s.err;
    EXPECT_NE(s.err.find(", objects 1/1, "), std::string::npos) << s.err;
  }
  ToolRun quiet = tool({"solve", "1", "--beam", "1", "--quiet", "--store", "s.bkl"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  // A flashing bonus no way can still take bounds nothing: the first run
  // found is proven best, not searched on until nothing is left.
  path = burk_test::source_dir() + "/tests/fixtures/flashing_behind.txt";
  ASSERT_EQ(tool({"import", "2", path, "--store", "s.bkl"}).status, 0);
  ToolRun s = tool({"solve", "2", "--seconds", "60", "--quiet", "--store", "s.bkl"});
  std::string line = first_line(s.out);
  ASSERT_EQ(s.status, 0) << line << s.err;
  EXPECT_EQ(value_of(line, "stop"), "bound") << line;
  EXPECT_EQ(value_of(line, "flashing"), "0") << line;
  EXPECT_EQ(value_of(line, "ticks"), "61") << line;
}

// Threads step runs side by side but file what they find in one order: a
// budget of states gives the same run whatever their number.
TEST_F(Solver, SameRunWithAnyNumberOfThreads) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_trap.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  auto solve = [&](const char* threads) {
    ToolRun s = tool({"solve", "1", "--states", "20000", "--threads", threads, "--quiet", "--save",
                      std::string("m") + threads + ".txt", "--store", "s.bkl"});
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    std::string line = first_line(s.out);
    EXPECT_EQ(value_of(line, "threads"), threads) << line;
    EXPECT_EQ(value_of(line, "stop"), "states") << line;
    // Everything but the clock and the thread count.
    return line.substr(0, line.find(" search_seconds="));
  };
  std::string one = solve("1");
  EXPECT_EQ(solve("4"), one);
  EXPECT_EQ(solve("8"), one);
  EXPECT_NE(value_of(one, "outcome"), "");
  EXPECT_EQ(burk_test::read_file("m4.txt"), burk_test::read_file("m1.txt"));
  EXPECT_EQ(burk_test::read_file("m8.txt"), burk_test::read_file("m1.txt"));

  // Searches one after another in one process (the game's hints) keep
  // nothing that could steer the next one.
  ASSERT_TRUE(use_store(game, "s.bkl"));
  SearchLimits limits;
  limits.expansions = 20000;
  std::vector<uint8_t> first;
  for (int threads : {4, 1, 8}) {
    limits.threads = threads;
    SolveResult r;
    solve_level(game, 1, limits, &r);
    EXPECT_EQ(r.search.expanded, 20000);
    if (first.empty()) first = r.movie;
    else EXPECT_EQ(r.movie, first) << threads << " threads";
  }
  EXPECT_FALSE(first.empty());
}

// Narrow beams, so that the search reaches its widest quickly: every budget
// of states at least as good a run as a smaller one, the rounds after the
// widest beam included (a clean round first, the run found trapping), the
// same on any number of threads, and a search left alone ends by itself.
TEST_F(Solver, MoreStatesNeverGiveAWorseRun) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_trap.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  ASSERT_TRUE(use_store(game, "s.bkl"));
  SearchLimits limits;
  limits.quick_beam = 0;
  limits.first_beam = 50;
  limits.last_beam = 100;
  auto rank = [](const SolveResult& r) {
    return r.solved ? int64_t(1) << 40 | int64_t(r.result.score + 100000) << 16 | (0xFFFF - r.result.ticks) : 0;
  };
  int64_t last = 0;
  long widest_round = 0;
  for (long states : {300L, 1000L, 3000L, 10000L, 0L}) {
    limits.expansions = states;
    SolveResult r;
    solve_level(game, 1, limits, &r);
    EXPECT_GE(rank(r), last) << states << " states";
    last = rank(r);
    if (states == 0) {
      EXPECT_EQ(r.search.stop, STOP_IDLE);
      EXPECT_EQ(r.result.penalties, 1);
      widest_round = r.search.expanded;
    }
  }
  std::vector<uint8_t> first;
  for (int threads : {1, 8}) {
    limits.threads = threads;
    limits.expansions = widest_round;
    SolveResult r;
    solve_level(game, 1, limits, &r);
    if (first.empty()) first = r.movie;
    else EXPECT_EQ(r.movie, first) << threads << " threads";
  }
}

// A hint: from a run state halfway through a fixture level, the way on that
// the search finds leads to the escape when the run takes it, tick by tick,
// and the game's own run is left as it was.
TEST_F(Solver, AHintFromMidRunLeadsToTheEscape) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_dig.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  ASSERT_TRUE(use_store(game, "s.bkl"));
  ASSERT_TRUE(headless_begin(game, 1, false, 5));
  int ticks = 0;
  MovieTail tail = movie_tail(game.movie);
  for (int m : {MACRO_RIGHT, MACRO_RIGHT, MACRO_LEFT}) ASSERT_EQ(run_macro(game.run, tail, m, &ticks), MACRO_DECISION);
  const ::Run mid = game.run;
  ASSERT_GT(mid.scoring.game_ticks, 0);
  ASSERT_EQ(mid.scoring.objects_left, 1);

  SearchJob job;
  job.starts.assign(1, mid);
  job.tails.assign(1, tail);
  // As the game's hint asks: the quick round and one wider one, ended by
  // the search itself; the seconds only guard against a hang.
  job.limits.seconds = 100;
  job.limits.last_beam = job.limits.first_beam;
  job.limits.threads = 2;
  SearchPtr search = make_search();
  ASSERT_EQ(search_step(*search, job, 0), SEARCH_DONE);
  const SearchResult& r = job.result;
  ASSERT_TRUE(r.solved);
  EXPECT_EQ(memcmp(&game.run.field, &mid.field, sizeof mid.field), 0) << "the player's run is left alone";
  EXPECT_EQ(game.run.scoring.game_ticks, mid.scoring.game_ticks);

  ::Run run = mid;
  bool escaped = false;
  for (size_t i = 0; i < r.actions.size() && !escaped; i++) {
    step(run, r.actions[i]);
    escaped = run.hero_state.escaped;
  }
  EXPECT_TRUE(escaped);
  EXPECT_EQ(run.scoring.game_ticks, r.ticks);
  EXPECT_EQ(run.scoring.score, r.score);
}

namespace {

SearchJob level_job(Game& game, int level, const SearchLimits& limits) {
  SearchJob job;
  EXPECT_TRUE(headless_begin(game, level, false, 0));
  job.starts.assign(1, game.run);
  job.tails.assign(1, movie_tail(game.movie));
  job.limits = limits;
  return job;
}

}  // namespace

// A stop asked from another thread ends the search soon on any number of
// threads (the benchmark measures how soon), keeping what it found.
TEST(SearchStop, AStopFromAnotherThreadEndsTheSearch) {
  Game game{};
  for (int threads : {1, 4}) {
    SearchLimits limits;
    limits.seconds = 100;
    limits.threads = threads;
    SearchJob job = level_job(game, 0, limits);
    SearchPtr search = make_search();
    std::atomic<bool> ended{false};
    std::thread t([&] {
      search_step(*search, job, 0);
      ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ended.load()) << "level 0 takes longer than that";
    auto asked = std::chrono::steady_clock::now();
    search_ask_stop(*search);
    t.join();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(ms, 1000) << threads << " threads";
    EXPECT_EQ(job.phase, SEARCH_DONE);
    EXPECT_EQ(job.result.stop, STOP_ASKED) << threads << " threads";
    EXPECT_EQ(job.result.solved, !job.result.actions.empty());
  }
}

// Stepped a slice of time at a time (the browser's hint), the search finds
// the very run it finds stepped to its end.
TEST_F(Solver, StepsInSlicesFindTheSameRun) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_trap.txt";
  ASSERT_EQ(tool({"import", "1", path, "--store", "s.bkl"}).status, 0);
  ASSERT_TRUE(use_store(game, "s.bkl"));
  SearchLimits limits;
  limits.expansions = 5000;
  limits.threads = 1;
  SearchJob whole = level_job(game, 1, limits), sliced = level_job(game, 1, limits);
  ASSERT_EQ(search_step(*make_search(), whole, 0), SEARCH_DONE);
  SearchPtr search = make_search();
  int steps = 0;
  while (search_step(*search, sliced, 0.0005) != SEARCH_DONE) steps++;
  EXPECT_GT(steps, 1) << "the search took more than one slice";
  ASSERT_TRUE(whole.result.solved);
  EXPECT_EQ(sliced.result.actions, whole.result.actions);
  EXPECT_EQ(sliced.result.expanded, whole.result.expanded);
  EXPECT_EQ(sliced.result.stop, STOP_STATES);
}

// Starts from level 161's master, where it goes on to escape: at tick 930
// the hero walks off an edge in his grace ticks, 2 px off a cell, and the
// way on turns on the cell he is about to reach; at 984 he stands on a cell
// and the way on waits a tick, shorter than any wait the search makes.
// Neither may be said to have no way on; the first must be found.
TEST_F(Solver, AHintFromAMasterStateNeverProvesNoWayWrongly) {
  const std::string masters = burk_test::binary_dir() + "/data/masters.bkl";
  if (access(masters.c_str(), R_OK) != 0) GTEST_SKIP() << "game data not built";
  struct Case {
    int tick;
    bool found;
  };
  for (Case c : {Case{930, true}, Case{984, false}}) {
    SCOPED_TRACE(c.tick);
    ASSERT_TRUE(use_store(game, masters.c_str()));
    ASSERT_TRUE(headless_begin(game, 161, true, 0));
    for (int t = 0; t < c.tick; t++) {
      headless_frame(game, 0);
      ASSERT_FALSE(game.run.hero_state.escaped || game.run.hero_state.caught);
    }
    if (c.tick == 930) {
      ASSERT_NE(x_align_step[game.run.hero_state.hero.x], 0) << "between cells";
    }
    SearchJob job;
    job.starts.assign(1, game.run);
    job.starts[0].in_control = true;
    job.tails.assign(1, MovieTail{MOVIE_HEADER, 0, 0});
    job.limits.seconds = 100;   // as the hint asks; the seconds only guard against a hang
    job.limits.last_beam = job.limits.first_beam;
    job.limits.threads = 2;
    SearchPtr search = make_search();
    ASSERT_EQ(search_step(*search, job, 0), SEARCH_DONE);
    EXPECT_FALSE(stop_proves_no_way(job.result.stop, job.result.solved)) << stop_name(job.result.stop);
    if (c.found) {
      EXPECT_TRUE(job.result.solved) << stop_name(job.result.stop);
    }
  }
}
