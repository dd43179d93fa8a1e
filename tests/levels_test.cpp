// SPDX-License-Identifier: GPL-2.0-or-later
// The shipped level set: every level passes the level rules, has a way out,
// and no two levels are near-copies of each other (mirror images included).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/game_run.h"
#include "editors/level_rules.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/movie.h"
#include "shell/movie_text.h"
#include "tests/support/support.h"

namespace {

using Cells = std::array<uint8_t, FIELD_ROWS * FIELD_COLUMNS>;

struct ShippedLevel {
  std::string name;
  Cells cells;
};

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() == 7 && n.compare(3, 4, ".txt") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string levels_dir() { return burk_test::source_dir() + "/content/levels"; }

// Loads every level into the LevelMap in turn; the callback sees it there.
template <typename F>
std::vector<ShippedLevel> load_all(Game& game, F&& each) {
  std::vector<ShippedLevel> out;
  for (const std::string& name : names_in(levels_dir())) {
    std::string text = burk_test::read_file(levels_dir() + "/" + name);
    uint8_t packed[PACKED_LEVEL_SIZE];
    char error[128] = "";
    int line = parse_level_text(text.c_str(), packed, error, sizeof error);
    EXPECT_EQ(line, 0) << name << ": " << error;
    if (line != 0) continue;
    std::memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
    unpack_level(packed, game.run.field.map);
    ShippedLevel l{name, {}};
    for (int r = 0; r < FIELD_ROWS; r++)
      for (int c = 0; c < FIELD_COLUMNS; c++)
        l.cells[r * FIELD_COLUMNS + c] = game.run.field.map[FIRST_FIELD_CELL + MAP_COLUMNS * r + c];
    each(l);
    out.push_back(l);
  }
  return out;
}

// Cells two layouts have in common, the second one also taken mirrored.
int shared_cells(const Cells& a, const Cells& b) {
  int same = 0, mirrored = 0;
  for (int r = 0; r < FIELD_ROWS; r++)
    for (int c = 0; c < FIELD_COLUMNS; c++) {
      uint8_t v = a[r * FIELD_COLUMNS + c];
      same += v == b[r * FIELD_COLUMNS + c];
      mirrored += v == b[r * FIELD_COLUMNS + FIELD_COLUMNS - 1 - c];
    }
  return std::max(same, mirrored);
}

TEST(ShippedLevels, NumberedFromOneWithoutGaps) {
  std::vector<std::string> names = names_in(levels_dir());
  ASSERT_FALSE(names.empty());
  for (int k = 0; k < int(names.size()) && k < 999; k++) {
    char want[16];
    std::snprintf(want, sizeof want, "%03d.txt", k + 1);
    EXPECT_EQ(names[k], want);
  }
}

TEST(ShippedLevels, PassTheRulesAndHaveAWayOut) {
  Game game{};
  load_all(game, [&](const ShippedLevel& l) {
    const LevelRule rule = validate_level(game.run.field.map, false);
    EXPECT_EQ(rule, LevelRule::PASSES) << l.name << ": " << level_rule_text(rule);
    // The hero leaves by climbing through the top row: a ladder there, or
    // an escape ladder that appears with the last object.
    bool way_out = false;
    for (int c = 0; c < FIELD_COLUMNS; c++)
      way_out |= l.cells[c] == CELL_LADDER || l.cells[c] == CELL_ESCAPE_LADDER;
    EXPECT_TRUE(way_out) << l.name << " has no ladder in the top row";
  });
}

// The replay check in CI only sees movies that exist: a level without one
// would pass it unsolved.
TEST(ShippedLevels, EachHasAMasterMovie) {
  std::string movies = burk_test::source_dir() + "/content/movies";
  for (const std::string& name : names_in(levels_dir())) {
    std::string text = burk_test::read_file(movies + "/" + name);
    ASSERT_FALSE(text.empty()) << name << " has no movie";
    uint8_t bytes[MOVIE_CAPACITY];
    char error[128] = "";
    EXPECT_GT(parse_movie_text(text.c_str(), bytes, MOVIE_CAPACITY, error, sizeof error), MOVIE_HEADER)
        << name << ": " << error;
  }
}

TEST(ShippedLevels, NoTwoAreNearCopies) {
  Game game{};
  std::vector<ShippedLevel> all = load_all(game, [](const ShippedLevel&) {});
  ASSERT_GE(all.size(), 2u);
  // A mirror image is a copy too.
  Cells flipped;
  for (int r = 0; r < FIELD_ROWS; r++)
    for (int c = 0; c < FIELD_COLUMNS; c++)
      flipped[r * FIELD_COLUMNS + c] = all[0].cells[r * FIELD_COLUMNS + FIELD_COLUMNS - 1 - c];
  ASSERT_EQ(shared_cells(all[0].cells, flipped), FIELD_ROWS * FIELD_COLUMNS);

  const int limit = FIELD_ROWS * FIELD_COLUMNS * 8 / 10;   // 80 % of the cells
  int worst = 0;
  std::string worst_pair;
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++) {
      int s = shared_cells(all[i].cells, all[j].cells);
      EXPECT_LE(s, limit) << all[i].name << " and " << all[j].name << " share " << s << " cells";
      if (s > worst) {
        worst = s;
        worst_pair = all[i].name + " and " + all[j].name;
      }
    }
  RecordProperty("most_shared_cells", worst);
  std::printf("most alike: %s, %d of 360 cells\n", worst_pair.c_str(), worst);
}

}  // namespace
