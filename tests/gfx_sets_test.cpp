// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics sets: loading with the configured name in messages, merging the
// used colours into the screen palette, and the tile cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "editors/animator.h"
#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/ilbm_write.h"
#include "editors/set_save.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sets : ::testing::Test {
  std::string dir = burk_test::enter_temp_dir("gfx");
  void SetUp() override {
    free_gfx_sets();
    memset(gfx_sets, 0, sizeof gfx_sets);
    reset_screen_palette();
  }
  void TearDown() override {
    free_gfx_sets();
    burk_test::leave_temp_dir();
  }
  // Gives set k a picture and colour map in memory, as a load would.
  static uint8_t* give_picture(int k, uint8_t fill = 0) {
    if (!gfx_sets[k].picture) gfx_sets[k].picture = static_cast<uint8_t*>(malloc(SET_WIDTH * SET_HEIGHT));
    memset(gfx_sets[k].picture, fill, SET_WIDTH * SET_HEIGHT);
    return gfx_sets[k].picture;
  }
  static void set_colour(int k, int c, int r, int g, int b) {
    gfx_sets[k].cmap[3 * c] = uint8_t(r);
    gfx_sets[k].cmap[3 * c + 1] = uint8_t(g);
    gfx_sets[k].cmap[3 * c + 2] = uint8_t(b);
  }
  static Bytes entry(int j) { return Bytes(screen_palette + 3 * j, screen_palette + 3 * j + 3); }
};

Bytes file_pixels;
void file_source(int y, uint8_t* out) { memcpy(out, file_pixels.data() + SET_WIDTH * y, SET_WIDTH); }

void write_set_file(const char* path, uint8_t seed, Bytes* cmap_out) {
  file_pixels.resize(SET_WIDTH * SET_HEIGHT);
  for (size_t i = 0; i < file_pixels.size(); ++i) file_pixels[i] = uint8_t(i / 24 * seed + i % 5);
  Bytes cmap(768);
  for (size_t i = 3; i < cmap.size(); ++i) cmap[i] = uint8_t(i * seed);   // colour 0 black
  ASSERT_EQ(write_ilbm(path, SET_WIDTH, SET_HEIGHT, file_source, cmap.data()), IlbmWrite::OK);
  if (cmap_out) *cmap_out = cmap;
}

}  // namespace

TEST_F(Sets, LoadNamesTheConfiguredFileInItsMessages) {
  mkdir("burk", 0700);
  mkdir("data", 0700);
  burk_test::write_file("data/junk.lbm", "not a picture");
  const uint8_t grey[768] = {9, 9, 9};
  ASSERT_EQ(write_ilbm("data/small.lbm", 8, 1, [](int, uint8_t* out) { memset(out, 0, 8); }, grey), IlbmWrite::OK);
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"redbrick.lbm", "redbrick.lbm:Cannot open picture file.\n"},
      {"junk.lbm", "junk.lbm:Picture file must be in IFF format.\n"},
      {"small.lbm", "small.lbm:it is 8 x 1 pixels; a graphics set is 320 x 200\n"},
  };
  uint8_t* picture = give_picture(1, 42);
  set_colour(1, 3, 1, 2, 3);
  for (const Case& c : cases) {
    snprintf(set_file_names[1], sizeof set_file_names[1], "%s", c.name);
    ASSERT_NE(load_gfx_set(1), SetLoad::OK);
    EXPECT_STREQ(set_load_message(), c.message);
    // A failed load leaves the set as it was.
    EXPECT_EQ(gfx_sets[1].picture, picture);
    EXPECT_EQ(picture[SET_WIDTH * SET_HEIGHT - 1], 42);
    EXPECT_EQ(gfx_sets[1].cmap[9], 1);
  }
}

TEST_F(Sets, SavedSetLoadsBackFromTheUserDirectory) {
  mkdir("burk", 0700);
  mkdir("data", 0700);
  Bytes cmap;
  write_set_file("data/hero.lbm", 3, &cmap);
  snprintf(set_file_names[1], sizeof set_file_names[1], "hero.lbm");
  ASSERT_EQ(load_gfx_set(1), SetLoad::OK) << set_load_message();
  EXPECT_EQ(Bytes(gfx_sets[1].picture, gfx_sets[1].picture + SET_WIDTH * SET_HEIGHT), file_pixels);
  EXPECT_EQ(Bytes(gfx_sets[1].cmap, gfx_sets[1].cmap + 768), cmap);

  // The editor's change goes to the user's copy; the data file stays.
  gfx_sets[1].picture[321] = 200;
  set_colour(1, 200, 9, 8, 7);
  Bytes edited(gfx_sets[1].picture, gfx_sets[1].picture + SET_WIDTH * SET_HEIGHT);
  Bytes edited_cmap(gfx_sets[1].cmap, gfx_sets[1].cmap + 768);
  std::string data_file = burk_test::read_file("data/hero.lbm");
  current_set = 1;
  ASSERT_EQ(save_gfx_set(current_set), IlbmWrite::OK);
  EXPECT_EQ(burk_test::read_file("data/hero.lbm"), data_file);
  struct stat st;
  ASSERT_EQ(stat("burk/hero.lbm", &st), 0);
  memset(gfx_sets[1].picture, 0, SET_WIDTH * SET_HEIGHT);
  ASSERT_EQ(load_gfx_set(1), SetLoad::OK) << set_load_message();
  EXPECT_EQ(Bytes(gfx_sets[1].picture, gfx_sets[1].picture + SET_WIDTH * SET_HEIGHT), edited);
  EXPECT_EQ(Bytes(gfx_sets[1].cmap, gfx_sets[1].cmap + 768), edited_cmap);
}

TEST_F(Sets, MergeAddsOnlyUsedColoursAndSharesExactMatches) {
  for (int c = 0; c < 256; ++c) set_colour(0, c, c, 100, 200);   // a full CMAP
  uint8_t* p0 = give_picture(0);
  p0[10] = 7;
  p0[20] = 9;
  p0[30] = 9;
  memset(gfx_sets[0].remap, 0xee, 256);
  merge_set_colours(0);
  EXPECT_EQ(screen_colour_count, 3);
  EXPECT_EQ(gfx_sets[0].remap[0], 0);
  EXPECT_EQ(gfx_sets[0].remap[7], 1);
  EXPECT_EQ(gfx_sets[0].remap[9], 2);
  EXPECT_EQ(gfx_sets[0].remap[8], 0xee);   // unused colours keep their old mapping
  EXPECT_EQ(entry(2), (Bytes{9, 100, 200}));

  // Set 1: colour 9 of set 0 under index 40, black at 5, and an unknown colour.
  uint8_t* p1 = give_picture(1);
  set_colour(1, 40, 9, 100, 200);
  set_colour(1, 5, 0, 0, 0);
  set_colour(1, 6, 9, 100, 201);
  p1[0] = 40;
  p1[1] = 5;
  p1[2] = 6;
  merge_set_colours(1);
  EXPECT_EQ(gfx_sets[1].remap[40], 2);
  EXPECT_EQ(gfx_sets[1].remap[5], 3);   // entry 0 is never searched
  EXPECT_EQ(gfx_sets[1].remap[6], 4);
  EXPECT_EQ(screen_colour_count, 5);
  EXPECT_EQ(entry(0), (Bytes{0, 0, 0}));
}

TEST_F(Sets, ColoursPastTheLimitShareTheLastEntry) {
  // 200 colours in set 0 and 100 new ones in set 1: 254 fit, 46 overflow.
  uint8_t* p0 = give_picture(0);
  for (int c = 1; c <= 200; ++c) {
    set_colour(0, c, c, 0, 1);
    p0[c] = uint8_t(c);
  }
  uint8_t* p1 = give_picture(1);
  for (int c = 1; c <= 100; ++c) {
    set_colour(1, c, c, 0, 2);
    p1[c] = uint8_t(c);
  }
  merge_set_colours(0);
  merge_set_colours(1);
  EXPECT_EQ(screen_colour_count, 255);
  EXPECT_EQ(gfx_sets[1].remap[54], 254);
  EXPECT_EQ(entry(254), (Bytes{54, 0, 2}));
  for (int c = 55; c <= 100; ++c) EXPECT_EQ(gfx_sets[1].remap[c], 255) << c;
  EXPECT_EQ(entry(255), (Bytes{100, 0, 2}));

  // A colour that went to 255 earlier is not found there: it is written again.
  uint8_t* p2 = give_picture(2);
  set_colour(2, 1, 60, 0, 2);
  set_colour(2, 2, 54, 0, 2);
  p2[0] = 1;
  p2[1] = 2;
  merge_set_colours(2);
  EXPECT_EQ(gfx_sets[2].remap[1], 255);
  EXPECT_EQ(gfx_sets[2].remap[2], 254);
  EXPECT_EQ(entry(255), (Bytes{60, 0, 2}));
  EXPECT_EQ(screen_colour_count, 255);
}

TEST_F(Sets, TileCacheHoldsEveryTileInScreenColours) {
  ASSERT_TRUE(alloc_display_buffers());
  for (int k = 0; k < GFX_SET_COUNT; ++k) {
    uint8_t* p = give_picture(k, 255);   // 255 only outside the tile grid
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 288; ++x) {
        int n = x / 24 + 12 * (y / 24);
        // The top-left pixel of each tile is transparent.
        p[SET_WIDTH * y + x] = (x % 24 || y % 24) ? uint8_t(1 + n % 50) : 0;
      }
    for (int c = 0; c < 256; ++c) set_colour(k, c, c, 10 * k, 77);   // colour 0 is not black
    merge_set_colours(k);
  }
  build_tile_cache();
  for (int s = 0; s < TILE_SLOTS; ++s) {
    const GfxSet& set = gfx_sets[s / SET_TILES];
    const uint8_t* t = tile_cache + s * TILE_BYTES;
    int n = s % SET_TILES;
    EXPECT_EQ(t[0], 0) << s;
    for (int i = 1; i < TILE_BYTES; ++i) ASSERT_EQ(t[i], set.remap[1 + n % 50]) << s << " " << i;
    EXPECT_NE(t[1], set.remap[255]);
  }
  // Slot 205 is tile 13 of the enemy set, drawn in that set's colours.
  EXPECT_EQ(entry(tile_cache[205 * TILE_BYTES + 1]), (Bytes{14, 20, 77}));
  EXPECT_EQ(entry(0), (Bytes{0, 0, 0}));
  free_display_buffers();
}
