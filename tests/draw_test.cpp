// SPDX-License-Identifier: GPL-2.0-or-later
// Play-field drawing: sprite slots and their order, poses, the field with its
// shading, the dirty queue, the status line, the text helpers, and the
// picture of level 0 at the start of a run against a stored reference.
#include <gtest/gtest.h>

#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/text.h"
#include "view/draw.h"
#include "play/enemies.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/screen_text.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace screen_test;

namespace {

// Checks what the play-field code leaves on the screen surface: sprites, field, dirty squares,
// status line and text. DrawTest gives each test a fresh Game, while the screen, tile cache and
// view are shared by the process and partly reset in SetUp. Many tests put recognisable tiles into
// the cache, draw, and read pixels back. Sprite tests follow the frame order of erase, change,
// save under, draw. The last test loads the real art, starts the demonstration and compares the
// picture with a stored one. Slots for which font_slot is true keep their contents when marker
// tiles are installed.
bool font_slot(int slot) {
  int t = slot % 96;
  return slot < 96 && ((t >= 69 && t <= 71) || (t >= 81 && t <= 83) || (t >= 93 && t <= 95));
}

// Tile t is transparent but for one marker pixel at (t mod 24, t div 24), so
// every tile drawn into a square leaves its own trace.
uint8_t marker_colour(int t) { return static_cast<uint8_t>(1 + t % 250); }
void install_marker_tiles() {
  for (int t = 0; t < TILE_SLOTS; ++t) {
    if (font_slot(t)) continue;
    uint8_t* tile = tile_cache + t * TILE_BYTES;
    memset(tile, 0, TILE_BYTES);
    // Tile 13 gets colour 14 at (13, 0) and tile 53 gets colour 54 at (5, 2). The colours run from
    // 1 to 250, leaving out 0, which is transparent.
    tile[t % TILE_BYTES] = marker_colour(t);
  }
}
// True when tile t was drawn with its corner at (x, y) and nothing drawn later has covered its one
// pixel.
bool has_marker(int x, int y, int t) {
  int p = t % TILE_BYTES;
  return pixel(x + p % 24, y + p / 24) == marker_colour(t);
}

// Give a colour other than 0, since a tile of zeros is transparent and would draw nothing.
void solid_tile(int t, uint8_t colour) { memset(tile_cache + t * TILE_BYTES, colour, TILE_BYTES); }

struct DrawTest : ::testing::Test {
  Game game{};
  void SetUp() override {
    open_test_display();
    clear_sprites(game.run);
    clear_dirty();
    view.whole = false;
    // With no active run update_sprites and status_refresh do nothing; a test that needs them sets
    // this itself.
    game.run.active = false;
    game.run.in_control = false;
  }
};

// Runs a block with no screen, as replays and the solver do.
template <typename F>
void headless(F f) {
  // f must come back normally for the screen to be restored. A failed ASSERT inside a lambda
  // returns from the lambda only, so that case is covered.
  SDL_Surface* saved = screen;
  screen = nullptr;
  f();
  screen = saved;
}

TEST_F(DrawTest, SlotsGoLowestFirstAndComeBackAfterErase) {
  for (int k = 0; k < SPRITE_SLOTS; ++k) EXPECT_EQ(alloc_sprite(game.run), k);
  EXPECT_EQ(alloc_sprite(game.run), NO_SPRITE);   // all busy: the caller skips its picture
  for (int k = 0; k < SPRITE_SLOTS; ++k) game.run.sprites.sprite[k].x = game.run.sprites.sprite[k].y = 100;
  save_under_sprites(game.run);
  hide_sprite(game.run, 9);
  // Hidden after 9 yet handed out before it below: the slot number decides, not the order of
  // hiding.
  hide_sprite(game.run, 4);
  hide_sprite(game.run, NO_SPRITE);   // ignored
  EXPECT_EQ(alloc_sprite(game.run), NO_SPRITE) << "a hidden sprite still on screen is not free";
  // Erasing takes the pictures off the screen, and only then do the two hidden slots become free.
  erase_sprites(game.run);
  EXPECT_EQ(alloc_sprite(game.run), 4);
  EXPECT_EQ(alloc_sprite(game.run), 9);
  EXPECT_EQ(game.run.sprites.sprite[9].flags, SPRITE_VISIBLE);
  // Slot 9 stood at 100 before; a slot handed out again starts from cleared values.
  EXPECT_EQ(game.run.sprites.sprite[9].x, 0);

  headless([&] {
    clear_sprites(game.run);
    EXPECT_EQ(alloc_sprite(game.run), 0);
    EXPECT_EQ(alloc_sprite(game.run), 1);
    save_under_sprites(game.run);
    hide_sprite(game.run, 0);
    EXPECT_EQ(alloc_sprite(game.run), 0) << "without a screen nothing is drawn, so hiding frees at once";
  });
}

TEST_F(DrawTest, LowerSlotIsDrawnOnTopAndEraseRestores) {
  solid_tile(120, 10);
  solid_tile(121, 20);
  fill_square(200, 200, 48, 3);
  // Four slots are taken and the middle two given up, so the drawing has to pass over a gap
  // between slots 0 and 3.
  for (int k = 0; k < 4; ++k) alloc_sprite(game.run);
  hide_sprite(game.run, 1);
  hide_sprite(game.run, 2);
  game.run.sprites.sprite[0] = Sprite{SPRITE_VISIBLE, 200, 200, 120};
  game.run.sprites.sprite[3] = Sprite{SPRITE_VISIBLE, 212, 200, 121};
  save_under_sprites(game.run);
  draw_sprites(game.run);
  // Slot 0 covers columns 200 to 223 and slot 3 columns 212 to 235. Column 215 lies in both and
  // shows slot 0's colour; 233 lies in slot 3 alone.
  EXPECT_EQ(pixel(215, 210), 10) << "slot 0 over slot 3";
  EXPECT_EQ(pixel(233, 210), 20);
  EXPECT_EQ(pixel(200, 230), 3);
  erase_sprites(game.run);
  // Erasing must bring back the 3 even where the two pictures overlapped, not a piece of the other
  // sprite.
  for (int x : {200, 215, 233}) EXPECT_EQ(pixel(x, 210), 3) << x;
  EXPECT_FALSE(view.whole);
}

// A figure left standing must leave every frame's picture exactly as erasing
// and drawing all of them does, whatever else is drawn around it. Each case
// plays six frames as the frame step does (erase, the tick's drawing,
// save, draw, then the mode's drawing) with the figures left standing and
// without, and compares the whole screen after each frame.
struct StillCase {
  const char* what;
  // May be null, as may after; play_still_case then skips that step.
  void (*tick)(Game& game, int frame);    // between the frame's erase and its sprites
  void (*after)(Game& game, int frame);   // after them, as a mode or a notice draws
  bool all_redrawn;           // no figure may stand in frame 3
};

// Slot 0 and slot 2 overlap, slot 1 stands apart; the tiles let the
// background show through every other pixel.
void set_up_still_scene(Game& game) {
  clear_sprites(game.run);
  // Erased before the new background is painted, because erasing puts saved squares back and would
  // spoil it.
  erase_sprites(game.run);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    uint8_t* row = screen_row(y);
    for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = uint8_t(1 + (x * 7 + y * 13) % 200);
  }
  for (int t : {120, 121, 122}) {
    uint8_t* tile = tile_cache + t * TILE_BYTES;
    // With p = 24 * row + column this is a checkerboard: a pixel is set where row + column + t is
    // odd. Tiles 120 and 122 share one pattern in colours 200 and 202; tile 121 fills the opposite
    // squares with 201.
    for (int p = 0; p < TILE_BYTES; ++p) tile[p] = (p + p / 24 + t) % 2 ? uint8_t(200 + t - 120) : 0;
  }
  for (int k = 0; k < 3; ++k) alloc_sprite(game.run);
  // Slot 0 spans 100 to 123 both ways and slot 2 spans x 112 to 135, y 110 to 133. A fill at (100,
  // 100) of size 8 therefore touches slot 0 alone, one at (130, 128) of size 4 slot 2 alone, and a
  // tile at (96, 96) both.
  game.run.sprites.sprite[0] = Sprite{SPRITE_VISIBLE, 100, 100, 120};
  game.run.sprites.sprite[1] = Sprite{SPRITE_VISIBLE, 200, 100, 121};
  game.run.sprites.sprite[2] = Sprite{SPRITE_VISIBLE, 112, 110, 121};
  // The scene is drawn once before the frames begin, so that frame 1 already has figures that can
  // stand.
  save_under_sprites(game.run);
  draw_sprites(game.run);
}

// Plays six frames of one case and returns the screen after each. The figures left standing in
// frame 3 are counted through the pointer, as the difference of a running total.
std::vector<Picture> play_still_case(Game& game, const StillCase& c, bool keep, long* kept_in_frame_3) {
  keep_still_sprites = keep;
  set_up_still_scene(game);
  std::vector<Picture> frames;
  for (int frame = 1; frame <= 6; ++frame) {
    const long before = sprite_counts().kept;
    // Used in place of erase_sprites because figures can stay on the screen only if the erasing is
    // put off until it is known what the tick changed.
    defer_erase_sprites(game.run);
    if (c.tick) c.tick(game, frame);
    save_under_sprites(game.run);
    draw_sprites(game.run);
    if (frame == 3) *kept_in_frame_3 = sprite_counts().kept - before;
    if (c.after) c.after(game, frame);
    frames.push_back(take_picture());
  }
  erase_sprites(game.run);
  // Set back to true so that later tests run with still figures kept.
  keep_still_sprites = true;
  return frames;
}

TEST_F(DrawTest, StillSpritesLeaveTheScreenAsRedrawingThemAll) {
  // The changes fall mostly in frame 3, after two frames in which figures could settle, and three
  // more frames follow to show late damage. The neighbour that moves 30 left from frame 2 on is at
  // x 140 in frame 3, still clear of slot 2, and reaches the others at 110 in frame 4.
  const StillCase cases[] = {
      {"nothing moves", nullptr, nullptr, false},
      {"a cell drawn under two overlapping figures",
       [](Game&, int f) { if (f == 3) draw_tile(96, 96, 122); }, nullptr, false},
      {"a square drawn under one of two overlapping figures",
       [](Game&, int f) { if (f == 3) fill_square(100, 100, 8, 9); }, nullptr, false},
      {"a square drawn under one of two overlapping figures, which then goes",
       [](Game& g, int f) {
         if (f == 3) {
           fill_square(100, 100, 8, 9);
           hide_sprite(g.run, 0);
         }
       },
       nullptr, false},
      {"drawn over after the frame, then hidden, beside a standing figure",
       [](Game& g, int f) { if (f == 3) hide_sprite(g.run, 2); },
       [](Game&, int f) { if (f == 2) fill_square(130, 128, 4, 9); }, false},
      {"drawn over after the frame, as a notice would",
       nullptr, [](Game&, int f) { if (f == 2) { fill_square(104, 104, 6, 9); fill_square(210, 100, 2, 9); } }, true},
      {"a neighbour moves onto a standing figure",
       [](Game& g, int f) { if (f >= 2) g.run.sprites.sprite[1].x -= 30; }, nullptr, false},
      {"a figure moves away from its neighbour",
       [](Game& g, int f) { if (f >= 3) g.run.sprites.sprite[2].y += 2; }, nullptr, false},
      {"hidden, then shown again",
       [](Game& g, int f) { if (f == 3) hide_sprite(g.run, 0); if (f == 5) g.run.sprites.sprite[0].flags |= SPRITE_VISIBLE; },
       nullptr, false},
      {"a new picture in the same place",
       [](Game& g, int f) { if (f == 3) g.run.sprites.sprite[2].tile = 122; }, nullptr, false},
      {"the tile cache built anew",
       [](Game&, int f) {
         if (f != 3) return;
         memset(tile_cache + 121 * TILE_BYTES, 77, TILE_BYTES / 2);
         // The sprites still name tile 121, so their own fields show no change; the new version
         // number marks the cached pixels as different. Slot 0, which uses tile 120, must be
         // redrawn as well.
         ++tile_cache_version;
       },
       nullptr, true},
      {"erased and hidden within the frame, shown later",
       [](Game& g, int f) {
         if (f == 3) {
           // The erase comes before the fill; done after it, the saved squares would be put back
           // over the new one.
           erase_sprites(g.run);
           for (Sprite& s : g.run.sprites.sprite) s.flags &= ~SPRITE_VISIBLE;
           fill_square(96, 96, 48, 9);
         }
         if (f == 5)
           for (int k = 0; k < 3; ++k) g.run.sprites.sprite[k].flags |= SPRITE_VISIBLE;
       },
       nullptr, true},
      {"the whole screen drawn afresh",
       [](Game&, int f) {
         if (f != 3) return;
         // Written straight into the rows, not through a drawing primitive, and still no figure
         // may be left standing.
         for (int y = 0; y < SCREEN_HEIGHT; ++y) memset(screen_row(y), 40 + y % 3, SCREEN_WIDTH);
       },
       nullptr, true},
      {"presented within the frame",
       [](Game&, int f) { if (f == 3) update_screen(); }, nullptr, true},
  };
  for (const StillCase& c : cases) {
    long kept_all = -1, kept_still = -1;
    const auto all = play_still_case(game, c, false, &kept_all);
    const auto still = play_still_case(game, c, true, &kept_still);
    // Confirms that the reference run really redrew every figure; otherwise two equally wrong
    // pictures could agree.
    EXPECT_EQ(kept_all, 0) << c.what;
    for (size_t f = 0; f < all.size(); ++f) {
      size_t p = 0;
      while (p < all[f].size() && all[f][p] == still[f][p]) ++p;
      // The pictures are stored row by row, so the first differing index p gives column p %
      // SCREEN_WIDTH and row p / SCREEN_WIDTH.
      EXPECT_EQ(p, all[f].size()) << c.what << ": frame " << f + 1 << " differs at (" << p % SCREEN_WIDTH
                                  << ", " << p / SCREEN_WIDTH << ")";
    }
    // Equal pictures alone would also pass if nothing were ever left standing, so the count must
    // show that the shortcut was taken, or refused where it has to be.
    if (c.all_redrawn)
      EXPECT_EQ(kept_still, 0) << c.what;
    else
      EXPECT_GT(kept_still, 0) << c.what << ": some figure stands in frame 3";
  }
}

TEST_F(DrawTest, PoseFollowsFacingAndCell) {
  struct Case {
    uint8_t facing;
    uint8_t code;
    int32_t flags;
    uint8_t anim;
    int pose;
  };
  // The expected poses fit a base plus half of anim, rounded down. Facing 3 on an empty cell gives
  // 12 + 2 / 2 = 13 and on a bar 36 + 22 / 2 = 47; facing 4 on a ladder gives 24 + 23 / 2 = 35.
  const Case cases[] = {
      {0, CELL_LADDER, 0, 0, 72}, {0, CELL_EMPTY, 0, 0, 12},  {1, CELL_EMPTY, 0, 4, 74},
      {2, CELL_EMPTY, ACTOR_FALLING, 3, 61}, {2, CELL_LADDER, 0, 0, 72}, {3, CELL_BAR, 0, 22, 47},
      {3, CELL_EMPTY, 0, 2, 13}, {4, CELL_BAR, 0, 0, 48},          {4, CELL_LADDER, 0, 23, 35},
      {5, CELL_BRICK, 0, 10, 89}, {6, CELL_EMPTY, 0, 11, 95},
  };
  int cell = 5 * MAP_COLUMNS + 7;
  for (const Case& c : cases) {
    // The cell under the actor takes part in the choice: facing 4 gives another pose on a bar than
    // on a ladder, so the map is set before pose_of is called.
    game.run.field.map[cell] = c.code;
    Actor a{};
    a.x = cell_x(cell);
    a.y = cell_y(cell);
    a.facing = c.facing;
    a.flags = c.flags;
    a.anim = c.anim;
    EXPECT_EQ(pose_of(game.run, a), c.pose) << int(c.facing) << " on " << int(c.code) << " anim " << int(c.anim);
  }
}

TEST_F(DrawTest, SpritePicturesOfHolesSparkleAndHiddenEnemy) {
  memset(&game.run.holes, 0, sizeof game.run.holes);
  // The memset left 0 in the sprite fields, which is a real slot; without this the unused holes
  // would all claim slot 0.
  for (Hole& h : game.run.holes.hole) h.sprite = NO_SPRITE;
  game.run.hero_state.hero = Actor{};
  game.run.hero_state.hero.sprite = alloc_sprite(game.run);
  game.run.hero_state.hero.x = 32;
  game.run.hero_state.hero.y = 60;
  game.run.hero_state.hero.facing = 4;
  game.run.field.map[cell_at(32, 60)] = CELL_EMPTY;
  game.run.enemies.enemy_count = 2;
  game.run.enemies.enemy[0] = game.run.hero_state.hero;
  game.run.enemies.enemy[0].sprite = alloc_sprite(game.run);
  game.run.enemies.enemy[1] = game.run.enemies.enemy[0];
  // The copy above took over enemy 0's slot number too, so enemy 1 needs a slot of its own before
  // anything is drawn.
  game.run.enemies.enemy[1].sprite = alloc_sprite(game.run);
  game.run.enemies.enemy[1].flags = ACTOR_HIDDEN | ACTOR_TRAPPED;
  game.run.scoring.flashing = FlashingObject{alloc_sprite(game.run), 0, 40, 60, 56};
  Hole& hole = game.run.holes.hole[3];
  hole = Hole{80, 84, 60, alloc_sprite(game.run), 0};

  game.run.active = true;
  const int hole_tiles[][2] = {{1, 63}, {4, 63}, {5, 64}, {24, 68}, {336, 67}, {359, 62}};
  // Pairs of hole timer and expected tile, taken near both ends of the hole's life, where its
  // sprite is animated. Timers 1 and 4 share tile 63, and 5 moves on to 64.
  for (const auto& c : hole_tiles) {
    hole.timer = c[0];
    update_sprites(game.run);
    EXPECT_EQ(game.run.sprites.sprite[hole.sprite].tile, c[1]) << "timer " << c[0];
    EXPECT_EQ(game.run.sprites.sprite[hole.sprite].x, 80);
  }
  hole.timer = 100;   // open: the cell shows the hole, the sprite is not touched
  // A value no picture has; if it survives the update, the sprite was left alone.
  game.run.sprites.sprite[hole.sprite].tile = -7;
  update_sprites(game.run);
  EXPECT_EQ(game.run.sprites.sprite[hole.sprite].tile, -7);

  // The three figures have the same pose, 24, and differ in the bank added to it: 96 for the hero,
  // 192 for an enemy, 288 for an enemy that is hidden and trapped.
  EXPECT_EQ(game.run.sprites.sprite[game.run.hero_state.hero.sprite].tile, 96 + 24);
  EXPECT_EQ(game.run.sprites.sprite[game.run.enemies.enemy[0].sprite].tile, 192 + 24);
  EXPECT_EQ(game.run.sprites.sprite[game.run.enemies.enemy[1].sprite].tile, 288 + 24);

  // One sparkle is 16 frames long and comes back every 64 frames.
  game.run.scoring.flashing.sparkle = 0;
  std::vector<int> seen;
  // Entries 0 to 15 hold the sparkle, 16 to 63 the resting tile 62, and 64 begins the next sparkle
  // with 56.
  for (int f = 0; f < 66; ++f) {
    update_sprites(game.run);
    seen.push_back(game.run.sprites.sprite[game.run.scoring.flashing.sprite].tile);
  }
  const std::vector<int> first = {56, 56, 57, 57, 58, 58, 59, 59, 59, 59, 58, 58, 57, 57, 56, 56, 62};
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 17), first);
  EXPECT_EQ(seen[63], 62);
  EXPECT_EQ(seen[64], 56);
  EXPECT_EQ(game.run.sprites.sprite[game.run.scoring.flashing.sprite].x, 56);
  EXPECT_EQ(game.run.sprites.sprite[game.run.scoring.flashing.sprite].y, 60);

  game.run.active = false;   // no run, no updates
  game.run.sprites.sprite[game.run.hero_state.hero.sprite].tile = 0;
  update_sprites(game.run);
  EXPECT_EQ(game.run.sprites.sprite[game.run.hero_state.hero.sprite].tile, 0);

  game.run.active = true;
  // Besides clearing the slots, their owners must forget the numbers; a number kept by the hero or
  // a hole could later hide a sprite that belongs to something else.
  release_sprites(game.run);
  for (const Sprite& s : game.run.sprites.sprite) EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(game.run.scoring.flashing.cell, -1);
  EXPECT_EQ(hole.sprite, NO_SPRITE);
  EXPECT_EQ(game.run.hero_state.hero.sprite, NO_SPRITE);
  game.run.active = false;
}

TEST_F(DrawTest, BrickUnderBricksDrawsOnlyItsTileButRedrawAddsBackgroundAndShade) {
  install_marker_tiles();
  memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  for (int r = 1; r <= FIELD_ROWS; ++r)
    for (int c = 2; c < 26; ++c) game.run.field.map[r * MAP_COLUMNS + c] = CELL_EMPTY;
  // A cell of artwork variant 1 with a right neighbour of variant 1, with
  // room for bricks above and to the left.
  int cell = -1;
  // The search starts at row 2 and column 3 and ends at column 24, so the cells above, left and
  // right of the one found lie inside the emptied area, not on the border.
  for (int r = 2; r <= FIELD_ROWS && cell < 0; ++r)
    for (int c = 3; c < 25 && cell < 0; ++c)
      if (tile_variant[r * MAP_COLUMNS + c] == 1 && tile_variant[r * MAP_COLUMNS + c + 1] == 1)
        cell = r * MAP_COLUMNS + c;
  // The cell is used as an index from here on, so the test must stop if no such pair exists.
  ASSERT_GE(cell, 0);
  game.run.field.map[cell] = CELL_BRICK;
  game.run.field.map[cell - MAP_COLUMNS] = CELL_BRICK;
  game.run.field.map[cell - 1] = CELL_BRICK;
  const int right = cell + 1;   // empty: shadowed from the left and above-left
  const int x = cell_x(cell), y = cell_y(cell);

  draw_field(game.run);
  EXPECT_TRUE(has_marker(x, y, 13)) << "brick, variant 1";
  EXPECT_FALSE(has_marker(x, y, 12)) << "no background under a brick";
  EXPECT_FALSE(has_marker(x, y, 48 + 5)) << "no shading under a brick";
  EXPECT_TRUE(has_marker(x + 24, y, 12));
  EXPECT_TRUE(has_marker(x + 24, y, 48 + 6));
  // The frame lies one square outside the field. Columns start at x 32, so 8 is the square to
  // their left, 32 + 24 * 23 = 584 the last column and 608 the square to its right.
  EXPECT_TRUE(has_marker(8, 36, 72));
  EXPECT_TRUE(has_marker(608, 420, 80));
  EXPECT_TRUE(has_marker(32 + 24 * 23, 420, 79));
  EXPECT_TRUE(has_marker(608, 60 + 24 * 14, 77));
  EXPECT_FALSE(view.whole);   // the field is presented whole by its caller

  // Wiped first, so that the markers found below can only come from redraw_cell.
  clear_screen();
  clear_dirty();
  redraw_cell(game.run, cell);
  // Here the background and the shade are drawn below the brick, which draw_field left out. The
  // three markers sit at different pixels, so each can be seen although the tiles are stacked.
  for (int t : {12, 48 + 5, 13}) EXPECT_TRUE(has_marker(x, y, t)) << t;
  game.run.field.map[right] = CELL_PRIZE;
  redraw_cell(game.run, right);
  EXPECT_TRUE(has_marker(x + 24, y, 76));
  redraw_cell(game.run, 3);   // border: nothing
  // The row is held at 0 or more, so that a border cell above the screen does not make the check
  // read outside it.
  EXPECT_FALSE(has_marker(cell_x(3), cell_y(3) < 0 ? 0 : cell_y(3), 12));
}

TEST_F(DrawTest, SixtyFifthSquareAsksForTheWholeScreen) {
  for (int k = 0; k < DIRTY_QUEUE_SIZE; ++k) queue_rect(24 * (k % 26), 24 * (k / 26));
  EXPECT_FALSE(view.whole);
  // The queue is full but not yet over; this one more square no longer fits, and the whole screen
  // is asked for instead.
  queue_rect(0, 0);
  EXPECT_TRUE(view.whole);
  view.whole = false;
  flush_dirty();
  // A full queue's worth fits again only if the flush left nothing behind. The squares are all the
  // same one, so repeats must not raise the flag either.
  for (int k = 0; k < DIRTY_QUEUE_SIZE; ++k) queue_rect(0, 0);
  EXPECT_FALSE(view.whole) << "flush_dirty empties the queue";
  clear_dirty();
  headless([] {
    // The <= makes one call more than the queue holds, which would raise the flag if a screen were
    // there.
    for (int k = 0; k <= DIRTY_QUEUE_SIZE; ++k) queue_rect(0, 0);
    EXPECT_FALSE(view.whole);
  });
}

TEST_F(DrawTest, StatusLineIsSeventyTwoCharacters) {
  struct Case {
    int level;
    const char* name;
    int score, seconds, best, best_ticks;
    const char* line;
  };
  const Case cases[] = {
      {3, "grey mole", 29900, 1, 43450, 4392,
       "LEVEL 0003 grey mole          SCORE-TIME 29900-0001  BEST 43450-0073.12 "},
      {400, "", 0, 9999, 0, 0, "LEVEL 0400                    SCORE-TIME 00000-9999  BEST 00000-0000.00 "},
      {7, "sixteen-letters!", -123456, 123456, 99999999, 599999999, nullptr},
  };
  for (const Case& c : cases) {
    game.run.level = c.level;
    snprintf(game.movie.best_name, sizeof game.movie.best_name, "%s", c.name);
    game.run.scoring.score = c.score;
    game.run.scoring.game_seconds = c.seconds;
    game.movie.best_score = c.best;
    game.movie.best_ticks = c.best_ticks;
    // The line shows whole seconds and the ticks left over: 4392 / 60 = 73 with 12 remaining,
    // written as 0073.12.
    game.movie.best_seconds = c.best_ticks / 60;
    game.run.scoring.status_dirty = 3;
    status_text(game);
    // For the case without an expected line this is the main check: negative or oversized numbers
    // must still give exactly 72 characters, since the columns are fixed.
    EXPECT_EQ(strlen(view.status_line), 72u) << c.level;
    if (c.line) {
      EXPECT_STREQ(view.status_line, c.line);
    }
    EXPECT_EQ(game.run.scoring.status_dirty, 0);
  }
}

TEST_F(DrawTest, StatusRefreshDrawsOnlyChangedCharacters) {
  // Forgets what was drawn before, so that the first refresh of the run draws the complete line.
  clear_status_lines();
  game.run.level = 12;
  game.movie.best_name[0] = 0;
  game.movie.best_score = game.movie.best_ticks = game.movie.best_seconds = 0;
  game.run.scoring.score = 30000;
  game.run.scoring.game_seconds = 0;
  status_text(game);
  status_refresh(game.run);
  EXPECT_FALSE(view.top_line_changed) << "no run, no refresh";

  game.run.active = true;
  status_refresh(game.run);
  EXPECT_TRUE(view.top_line_changed);
  EXPECT_EQ(read_text(32, 24, 72), "LEVEL 0012                    SCORE-TIME 30000-0000  BEST 00000-0000.00 ");

  // The refresh compares with the text it drew last, not with the pixels, so this Z over the L of
  // LEVEL stays until that character changes. A full redraw would wipe it out, which the ZEVEL
  // below rules out.
  draw_char(32, 24, 'Z', white_index);   // a mark on an unchanged character
  view.top_line_changed = false;
  status_refresh(game.run);
  EXPECT_FALSE(view.top_line_changed);
  game.run.scoring.score = 29900;
  game.run.scoring.game_seconds = 1;
  // status_refresh works from the line that status_text has built; without this call the new score
  // would not reach the screen.
  status_text(game);
  status_refresh(game.run);
  EXPECT_TRUE(view.top_line_changed);
  EXPECT_EQ(read_text(32, 24, 72), "ZEVEL 0012                    SCORE-TIME 29900-0001  BEST 00000-0000.00 ");
  game.run.active = false;
}

TEST_F(DrawTest, TextHelpersPlaceTheirLines) {
  text_y = 100;
  draw_centred_line("ABC");   // 3 div 2 = 1 character left of the middle
  EXPECT_EQ(read_text(312, 100, 3), "ABC");
  EXPECT_EQ(text_y, 116);
  draw_menu_line("MENU");
  EXPECT_EQ(read_text(140, 116, 4), "MENU");
  EXPECT_EQ(text_y, 132);
  text_x = 40;
  text_y = 300;
  draw_text_at_cursor("AB");
  draw_text_at_cursor("C:");
  // Four characters of 8 pixels move the cursor from 40 to 72. It stays on its row, unlike the
  // line helpers above, which go down by 16.
  EXPECT_EQ(text_x, 72);
  EXPECT_EQ(read_text(40, 300, 4), "ABC:");
  draw_text("x%_", 0, 468, white_index);   // lower case draws capitals, the rest blanks
  EXPECT_EQ(read_text(0, 468, 3), "X  ");

  // Lines wider than the screen are cut at its edges.
  std::string wide(200, 'W');
  text_y = 0;
  draw_centred_line(wide.c_str());
  EXPECT_EQ(read_text(0, 0, 80), std::string(80, 'W'));
  // From x 600 there is room for five characters. No pixel is compared; the call has to end
  // without writing past the row.
  draw_text(wide.c_str(), 600, 470, white_index);
}

}  // namespace

// --- The picture of level 0 as its demonstration starts -------------------------

namespace {

std::vector<uint8_t> screen_rgb() {
  std::vector<uint8_t> rgb;
  rgb.reserve(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      // Pixels are turned into colours through the current palette, so a changed order of palette
      // entries does not matter as long as the picture looks the same.
      const uint8_t* c = current_palette + 3 * pixel(x, y);
      rgb.insert(rgb.end(), c, c + 3);
    }
  return rgb;
}

std::string ppm(const std::vector<uint8_t>& rgb) {
  // The header is 15 bytes long and has the size written out, so it must agree with SCREEN_WIDTH
  // and SCREEN_HEIGHT.
  return "P6\n640 480\n255\n" + std::string(rgb.begin(), rgb.end());
}

}  // namespace

// BURK_UPDATE_GOLDEN=1 writes the reference anew (look at it before committing).
TEST(Golden, LevelZeroDemonstrationStart) {
  Game game{};
  const std::string data = burk_test::binary_dir() + "/data";
  if (access((data + "/redbrick.lbm").c_str(), R_OK) != 0) GTEST_SKIP() << "game data not built";
  const std::string golden = burk_test::source_dir() + "/tests/golden/level0_demo_start.ppm";
  const std::string dir = burk_test::enter_temp_dir("golden");
  // The game opens its art by paths relative to the current directory, here the temporary one, so
  // the built data is linked into it.
  ASSERT_EQ(symlink(data.c_str(), "data"), 0);

  open_test_display();
  set_default_config();
  reset_screen_palette();
  // The colours of every set are merged into the screen palette before it is applied, and the tile
  // cache and glyph table are built once the sets are loaded.
  for (int k = 0; k < GFX_SET_COUNT; ++k) {
    ASSERT_EQ(load_gfx_set(k), SetLoad::OK) << set_load_message();
    merge_set_colours(k);
  }
  apply_screen_palette();
  build_tile_cache();
  build_glyph_table();
  clear_sprites(game.run);
  clear_dirty();
  // A fixed name and the default configuration keep the picture independent of whoever runs the
  // test.
  snprintf(player_name, sizeof player_name, "tester");
  game.run.level = 0;
  change_mode(game, Mode::DEMO);
  EXPECT_EQ(game.run.level, 0);
  EXPECT_EQ(read_line(0, 444).substr(0, 20), "PRESS SPACE FOR MENU");
  const std::string actual = ppm(screen_rgb());
  // The picture is already in memory, so the directory can be left before the checks below, some
  // of which return early.
  burk_test::leave_temp_dir();

  const char* update = getenv("BURK_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(burk_test::write_file(golden, actual));
    GTEST_SKIP() << "reference written: " << golden;
  }
  const std::string expected = burk_test::read_file(golden);
  // Must stop the test: the loop below steps through both strings by the length of actual, and a
  // shorter reference would be read past its end.
  ASSERT_EQ(expected.size(), actual.size()) << "missing or damaged reference " << golden;
  size_t differing = 0;
  // Steps of 3 stay in line with the pixels because the header's 15 bytes are divisible by 3; the
  // first pixel begins at i = 15. A pixel counts once however many of its channels differ.
  for (size_t i = 0; i < actual.size(); i += 3)
    if (actual.compare(i, 3, expected, i, 3) != 0) ++differing;
  if (differing) {
    const std::string out = dir + "/actual.ppm";
    burk_test::write_file(out, actual);
    ADD_FAILURE() << differing << " pixels differ from " << golden << "; the screen is in " << out
                  << " (after a change of the art: BURK_UPDATE_GOLDEN=1 draw_test --gtest_filter=Golden.*)";
  }
  // Ends the run that the change to DEMO started; ADD_FAILURE does not return, so this is reached
  // after a mismatch too.
  end_run(game);
}
