// SPDX-License-Identifier: GPL-2.0-or-later
// The game's own data, as the builder makes it from content/: every file is
// there and loads, the art holds every tile play draws, and every level
// passes the level rules and survives the text round trip.
#include <gtest/gtest.h>

#include "media/text.h"

#include <SDL.h>
#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shell/game_run.h"
#include "editors/level_rules.h"
#include "media/display.h"
#include "media/ilbm_read.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_store.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

namespace {

// Checks the built files in the binary directory against the level texts in the source tree.
// Picture tests go through load_set, which decodes one picture and copies it out, then count
// non-zero pixels or compare colours at fixed positions. Level tests start from level_numbers and
// level_source, pack each text, and compare the result with the rules, with the text formatted
// back from it, or with the store records. The helpers keep no state between tests.
const std::string data_dir = burk_test::binary_dir() + "/data";
// The order matters: index 0 is the set tested for fixtures, font and editor buttons, and 1 to 3
// are tested for character poses.
const char* const SET_FILES[4] = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiral.lbm"};

// Pixels are stored row by row, each an index into cmap, which holds three bytes per colour. Empty
// pixels mean the picture did not load.
struct SetPicture {
  std::vector<uint8_t> pixels;   // 320 x 200
  std::array<uint8_t, 768> cmap;
};

// A value-returning function cannot use ASSERT, so a failed read records a failure and returns
// empty pixels. Callers must check for that before indexing.
SetPicture load_set(int k) {
  SetPicture s;
  std::string path = data_dir + "/" + SET_FILES[k];
  const IlbmRead read = read_ilbm_path(path.c_str());
  EXPECT_EQ(read, IlbmRead::OK) << path << ": " << ilbm_read_message();
  if (read != IlbmRead::OK) return s;
  EXPECT_EQ(picture_width(), 320) << path;
  EXPECT_EQ(picture_height(), 200) << path;
  // The decoder leaves its result in globals, so each set takes its own copy; the editor button
  // test holds four at once.
  s.pixels.assign(picture_buffer, picture_buffer + PICTURE_BYTES);
  memcpy(s.cmap.data(), picture_cmap, 768);
  return s;
}

// Counts pixels whose index is not 0. Nothing is clipped, so the rectangle must lie inside the 320
// x 200 picture.
int ink_in(const SetPicture& s, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) n += s.pixels[y * 320 + x] != 0;
  return n;
}

// Tiles are 24 x 24, twelve to a row, so a full one has 576 inked pixels. Tile 62 is column 2, row
// 5, with its corner at 48, 120.
int tile_ink(const SetPicture& s, int tile) { return ink_in(s, 24 * (tile % 12), 24 * (tile / 12), 24, 24); }

std::vector<int> level_numbers() {
  std::vector<int> numbers;
  std::string dir = burk_test::source_dir() + "/content/levels";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // Seven characters ending in ".txt" leave three for the number, and atoi stops at the dot:
      // "012.txt" gives 12.
      if (name.size() == 7 && name.substr(3) == ".txt") numbers.push_back(atoi(name.c_str()));
    }
    closedir(d);
  }
  // readdir promises no order, and the numbering check compares each entry with its position.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string level_source(int n) {
  char name[32];
  snprintf(name, sizeof name, "/content/levels/%03d.txt", n);
  return burk_test::read_file(burk_test::source_dir() + name);
}

// The rows of a level text without comments and trailing spaces.
std::string rows_of(const std::string& text) {
  std::string out, line;
  // Running one step past the end flushes a last line that has no newline.
  for (size_t i = 0; i <= text.size(); i++) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Comment lines vanish entirely, while blank lines between rows stay, since they may stand
      // for empty rows.
      if (line.empty() || line[0] != ';') {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
      }
      line.clear();
    } else {
      line += text[i];
    }
  }
  while (out.size() >= 2 && out.substr(out.size() - 2) == "\n\n") out.pop_back();   // blank tail lines
  return out;
}

}  // namespace

TEST(ContentTest, DataDirectoryIsComplete) {
  for (const char* name : {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiral.lbm", "fall.wav", "dig.wav",
                           "pop.wav", "victory.wav", "death.wav", "burk.bmp", "levels.bkl", "masters.bkl"}) {
    EXPECT_FALSE(burk_test::read_file(data_dir + "/" + name).empty()) << name;
  }
}

TEST(ContentTest, SetsShareAtMost254Colours) {
  std::set<uint32_t> colours;
  for (int k = 0; k < 4; k++) {
    SetPicture s = load_set(k);
    if (s.pixels.empty()) continue;
    // Colours are keyed by their RGB value, so the same colour at different indexes or in several
    // sets counts once. Index 0 is left out.
    for (uint8_t p : s.pixels)
      if (p) colours.insert(uint32_t(s.cmap[3 * p]) << 16 | uint32_t(s.cmap[3 * p + 1]) << 8 | s.cmap[3 * p + 2]);
  }
  EXPECT_LE(colours.size(), 254u);
}

TEST(ContentTest, FixtureSetHoldsEveryTilePlayDraws) {
  SetPicture s = load_set(0);
  ASSERT_FALSE(s.pixels.empty());
  std::vector<int> drawn;
  // Each variant is one tile row further down: code 5 in variant 2 is tile 29.
  for (int v = 0; v < 4; v++)
    for (int code = 0; code < 12; code++) drawn.push_back(code + 12 * v);
  for (int t : {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 63, 64, 65, 66, 67, 68, 72, 73, 74, 75, 76, 77, 78, 79, 80,
                84, 85, 86, 87, 89, 90})
    drawn.push_back(t);
  for (int t : drawn) EXPECT_GT(tile_ink(s, t), 0) << "tile " << t;
  // The cells that are drawn without a background under them must cover it all.
  for (int v = 0; v < 4; v++)
    for (int code : {0, 1, 2, 5, 10}) EXPECT_EQ(tile_ink(s, code + 12 * v), 576) << "code " << code << " variant " << v;
  // 62 ends the refill and rests the sparkle: nothing may show.
  EXPECT_EQ(tile_ink(s, 62), 0);
  // The hole digs deeper stage by stage, and the open hole covers the brick.
  for (int t = 63; t < 68; t++) EXPECT_LT(tile_ink(s, t), tile_ink(s, t + 1)) << "hole stage " << t;
  EXPECT_EQ(tile_ink(s, 68), 576);
  // False brick looks like brick; the four variants of a cell are not copies.
  for (int v = 0; v < 4; v++)
    for (int y = 0; y < 24; y++)
      EXPECT_EQ(memcmp(&s.pixels[(24 * v + y) * 320 + 24], &s.pixels[(24 * v + y) * 320 + 120], 24), 0);
  // Single rows may match between the variants; only all 24 matching would make them copies.
  for (int code : {0, 1, 2, 3, 4, 7}) {
    int same = 0;
    for (int y = 0; y < 24; y++)
      same += memcmp(&s.pixels[y * 320 + 24 * code], &s.pixels[(24 + y) * 320 + 24 * code], 24) == 0;
    EXPECT_LT(same, 24) << "variants 0 and 1 of code " << code;
  }
}

TEST(ContentTest, FontGlyphsAreDistinctAndInked) {
  SetPicture s = load_set(0);
  ASSERT_FALSE(s.pixels.empty());
  const char* charset = FONT_CHARSET;   // the font's glyphs in its order
  std::set<std::string> shapes;
  for (int g = 0; g < 54; g++) {
    // Glyphs are 8 x 12, nine to a row, starting at 216, 120. Glyph 10 sits at 224, 132.
    int x = 216 + 8 * (g % 9), y = 120 + 12 * (g / 9);
    // The shape records ink or blank only, so two glyphs that differ just in colour count as a
    // repeat.
    std::string shape;
    for (int r = 0; r < 12; r++)
      for (int c = 0; c < 8; c++) shape += s.pixels[(y + r) * 320 + x + c] ? '#' : '.';
    if (charset[g] == ' ') {
      EXPECT_EQ(ink_in(s, x, y, 8, 12), 0);
    } else {
      EXPECT_GT(ink_in(s, x, y, 8, 12), 0) << charset[g];
    }
    EXPECT_TRUE(shapes.insert(shape).second) << "glyph " << charset[g] << " repeats another";
  }
}

TEST(ContentTest, CharacterSetsHoldEveryPose) {
  for (int k = 1; k < 4; k++) {
    SetPicture s = load_set(k);
    ASSERT_FALSE(s.pixels.empty());
    // Running, hanging, falling and climbing have 12 frames; digging 6 each way.
    for (int t = 12; t < 96; t++) EXPECT_GT(tile_ink(s, t), 0) << SET_FILES[k] << " tile " << t;
    // Right-facing groups mirror the left ones.
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) ASSERT_EQ(s.pixels[(24 + y) * 320 + x], s.pixels[(48 + y) * 320 + 23 - x]);
  }
}

// The graphics editor draws its buttons from the fixture set while another
// set's colour map may be up, and marks the selected one by swapping that
// map's white and black entries.
TEST(ContentTest, EditorButtonsLookTheSameInEverySetAndShowSelection) {
  std::array<SetPicture, 4> sets;
  for (int k = 0; k < 4; k++) {
    sets[k] = load_set(k);
    ASSERT_FALSE(sets[k].pixels.empty());
  }
  const SetPicture& fixtures = sets[0];
  for (int b = 0; b < 16; b++) {
    // Four 12 x 12 buttons share a tile. Button 7 is the lower right quarter of tile 85, at 36,
    // 180.
    int t = 84 + b / 4;
    int x0 = 24 * (t % 12) + 12 * (b % 2), y0 = 24 * (t / 12) + 12 * ((b / 2) % 2);
    for (int k = 0; k < 4; k++) {
      const uint8_t* cmap = sets[k].cmap.data();
      // The indexes are looked up separately for each map, since white and black may sit at
      // different places in each set.
      int white = nearest_colour(cmap, 255, 255, 255), black = nearest_colour(cmap, 0, 0, 0);
      int swapped = 0;
      for (int y = y0; y < y0 + 12; y++)
        for (int x = x0; x < x0 + 12; x++) {
          uint8_t p = fixtures.pixels[y * 320 + x];
          // Only pixels with these two indexes change when the entries are swapped, so a button
          // without them would look the same selected or not.
          swapped += p == white || p == black;
          ASSERT_EQ(memcmp(&cmap[3 * p], &fixtures.cmap[3 * p], 3), 0)
              << "button " << b << " colour " << int(p) << " differs in " << SET_FILES[k];
        }
      // Buttons 14 and 15 cannot be clicked, so they are never selected.
      if (b < 14) {
        EXPECT_GT(swapped, 0) << "button " << b << " shows no selection in " << SET_FILES[k];
      }
    }
  }
}

TEST(ContentTest, SoundsAndIconLoad) {
  // No subsystem is started, so the test needs neither a display nor an audio device.
  ASSERT_EQ(SDL_Init(0), 0);
  struct Expect {
    const char* name;
    double max_seconds;
  };
  for (const Expect& e : {Expect{"fall.wav", 3.0}, Expect{"dig.wav", 0.5}, Expect{"pop.wav", 0.25},
                          Expect{"victory.wav", 2.0}, Expect{"death.wav", 2.0}}) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    std::string path = data_dir + "/" + e.name;
    ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &buffer, &length), nullptr) << e.name << ": " << SDL_GetError();
    EXPECT_GT(length, 0u) << e.name;
    // The low byte of an SDL audio format is the bits per sample: 16-bit stereo gives 16 / 8 * 2 =
    // 4 bytes.
    int bytes_per_sample = (spec.format & 0xFF) / 8 * spec.channels;
    EXPECT_LE(double(length) / bytes_per_sample / spec.freq, e.max_seconds) << e.name;
    SDL_FreeWAV(buffer);
  }
  std::string icon = data_dir + "/burk.bmp";
  SDL_Surface* s = SDL_LoadBMP(icon.c_str());
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->w, 32);
  EXPECT_EQ(s->h, 32);
  SDL_FreeSurface(s);
  SDL_Quit();
}

TEST(ContentTest, EveryLevelPassesTheRulesAndRoundTrips) {
  Game game{};
  std::vector<int> numbers = level_numbers();
  // Without a minimum, an unreadable directory would give an empty list and the loop would pass
  // without checking anything.
  ASSERT_GE(numbers.size(), 10u);
  for (size_t i = 0; i < numbers.size(); i++) {
    int n = numbers[i];
    EXPECT_EQ(n, int(i) + 1) << "levels are numbered without gaps";
    std::string text = level_source(n);
    uint8_t packed[PACKED_LEVEL_SIZE];
    char error[128];
    ASSERT_EQ(parse_level_text(text.c_str(), packed, error, sizeof error), 0) << "level " << n << ": " << error;
    // The map is reused for every level, so it is reset to border cells before each unpacking.
    memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
    unpack_level(packed, game.run.field.map);
    const LevelRule rule = validate_level(game.run.field.map, false);
    EXPECT_EQ(rule, LevelRule::PASSES) << "level " << n << ": " << level_rule_text(rule);
    char formatted[400];
    ASSERT_GT(format_level_text(packed, formatted, sizeof formatted), 0);
    // Both sides go through rows_of, because comments and trailing spaces in the source are not
    // part of the packed level.
    EXPECT_EQ(rows_of(formatted), rows_of(text)) << "level " << n;
  }
}

TEST(ContentTest, StoresHoldTheLayouts) {
  Game game{};
  std::vector<int> numbers = level_numbers();
  for (const char* store : {"levels.bkl", "masters.bkl"}) {
    name_store(game.store, (data_dir + "/" + store).c_str());
    for (int n : numbers) {
      // The spare byte in got lets a record longer than a level show up as a wrong length.
      uint8_t want[PACKED_LEVEL_SIZE], got[PACKED_LEVEL_SIZE + 1];
      char error[128];
      ASSERT_EQ(parse_level_text(level_source(n).c_str(), want, error, sizeof error), 0);
      // Each level owns two records, layout then movie: level 3 uses 4 and 5.
      ASSERT_EQ(read_record(game.store, 2 * n - 2, got, sizeof got), PACKED_LEVEL_SIZE) << store << " level " << n;
      EXPECT_EQ(memcmp(want, got, PACKED_LEVEL_SIZE), 0) << store << " level " << n;
      if (strcmp(store, "levels.bkl") == 0) {
        // A new player starts with every level unsolved.
        uint8_t movie_bytes[8];
        EXPECT_EQ(read_record(game.store, 2 * n - 1, movie_bytes, sizeof movie_bytes), 0) << "level " << n;
      }
    }
    // The first record after the last level must be empty: with 10 levels, records 0 to 19 are
    // theirs and 20 is read here.
    uint8_t extra[PACKED_LEVEL_SIZE];
    EXPECT_EQ(read_record(game.store, 2 * int(numbers.size()), extra, sizeof extra), 0) << store;
  }
}
