// SPDX-License-Identifier: GPL-2.0-or-later
// Every master movie (and the built-in one) replays as recorded: to escape
// with its stored score, and through the very run state kept in its track
// (content/movies/NNN.track), so a change to a rule names the level, the
// first tick the run leaves its track and the part of the state that moved.
//
// When a change to the rules or a master is meant, write the tracks anew:
//   BURK_UPDATE_TRACKS=1 ctest --preset release -R MasterMovie
// (or burrowkin-tool track LEVEL content/movies/NNN.track --store build/data/masters.bkl).
#include <gtest/gtest.h>

#include "shell/game.h"

#include "shell/replay.h"
#include "shell/level_store.h"
#include "shell/movie_track.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string numbered(const char* dir, int level, const char* suffix) {
  char name[32];
  snprintf(name, sizeof name, "/%03d%s", level, suffix);
  return burk_test::source_dir() + dir + name;
}

// Level 0 and every shipped level.
std::vector<int> master_levels() {
  std::vector<int> levels{0};
  struct stat st;
  for (int n = 1; n <= 400 && stat(numbered("/content/levels", n, ".txt").c_str(), &st) == 0; n++)
    levels.push_back(n);
  return levels;
}

class MasterMovie : public ::testing::TestWithParam<int> {
 protected:
  Game game{};
};

TEST_P(MasterMovie, ReplaysAsRecorded) {
  const int level = GetParam();
  const std::string store = burk_test::binary_dir() + "/data/masters.bkl";
  name_store(game.store, store.c_str());
  RunTrack actual;
  ReplayResult r;
  ASSERT_TRUE(record_track(game, level, &actual, &r)) << "level " << level << " has no movie in " << store;
  EXPECT_TRUE(r.outcome == OUTCOME_ESCAPED && r.score == r.stored_score)
      << "level " << level << ": the master movie ends after " << actual.end_tick << " ticks with "
      << actual.end_result << ", not escaped with its stored score";

  const std::string path = numbered("/content/movies", level, ".track");
  const char* update = getenv("BURK_UPDATE_TRACKS");
  if (update && *update) {
    ASSERT_TRUE(burk_test::write_file(path, format_track(level, actual)));
    GTEST_SKIP() << "track written: " << path;
  }

  const char* const remake = "if the change is meant: BURK_UPDATE_TRACKS=1 ctest --preset release -R MasterMovie";
  RunTrack expected;
  std::string error = "missing";
  if (!parse_track(burk_test::read_file(path), &expected, &error)) {
    ADD_FAILURE() << path << ": " << error << "\n" << remake;
  } else {
    const std::string leaves = compare_tracks(level, expected, actual);
    if (!leaves.empty()) ADD_FAILURE() << leaves << "\n" << remake;
  }
}

INSTANTIATE_TEST_SUITE_P(Masters, MasterMovie, ::testing::ValuesIn(master_levels()),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           char name[16];
                           snprintf(name, sizeof name, "Level%03d", param_info.param);
                           return std::string(name);
                         });

}  // namespace
