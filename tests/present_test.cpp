// SPDX-License-Identifier: GPL-2.0-or-later
// Presenting the screen: what the demonstration shows at fixed ticks, taken
// in-process through the whole frame step.
#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/input.h"
#include "media/sound.h"
#include "media/text.h"
#include "view/draw.h"
#include "play/field.h"
#include "screen_text.h"
#include "shell/game_run.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace screen_test;

namespace {

uint64_t screen_hash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) mix(pixel(x, y));
  for (uint8_t b : current_palette) mix(b);
  return h;
}

// The screen after 250, 500, ... 3000 frames of the level-0 demonstration.
// A change to how frames reach the window must leave every one of them alone.
constexpr uint64_t DEMO_SCREENS[] = {
    0xa58d528bbb280fdfull, 0x1b88f1811070f805ull, 0x6dc052c9016cfecaull, 0x0d971723db6e88caull,
    0xc5128704d7bfcdefull, 0xf94dde8117632ae5ull, 0xe6e2dd8080c0f97eull, 0xb621b5f32306475cull,
    0x47907816ac33fed6ull, 0x4271a50007856a66ull, 0x0580cdb663d8ace2ull, 0x360616edd23d0bbcull,
};

SDL_Rect rect(int x, int y, int w, int h) { return SDL_Rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)}; }

bool same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

TEST(Present, MergeJoinsOnlyWhereFewerPixelsGo) {
  struct Case {
    const char* what;
    std::vector<SDL_Rect> in;
    std::vector<SDL_Rect> out;
  } cases[] = {
      {"a duplicate goes", {rect(10, 10, 24, 24), rect(10, 10, 24, 24)}, {rect(10, 10, 24, 24)}},
      {"a sprite moved 2 pixels: one 26-wide area", {rect(100, 60, 24, 24), rect(102, 60, 24, 24)},
       {rect(100, 60, 26, 24)}},
      {"side by side squares join", {rect(0, 0, 24, 24), rect(24, 0, 24, 24)}, {rect(0, 0, 48, 24)}},
      {"a diagonal neighbour stays apart", {rect(0, 0, 24, 24), rect(24, 24, 24, 24)},
       {rect(0, 0, 24, 24), rect(24, 24, 24, 24)}},
      {"far apart stay apart", {rect(0, 0, 24, 24), rect(300, 200, 24, 24)},
       {rect(0, 0, 24, 24), rect(300, 200, 24, 24)}},
      {"a contained one goes", {rect(0, 0, 100, 50), rect(10, 10, 24, 24)}, {rect(0, 0, 100, 50)}},
      {"three in a row become one", {rect(48, 0, 24, 24), rect(0, 0, 24, 24), rect(24, 0, 24, 24)},
       {rect(0, 0, 72, 24)}},
      {"nothing", {}, {}},
  };
  for (Case& c : cases) {
    std::vector<SDL_Rect> r = c.in;
    int n = merge_rects(r.data(), int(r.size()));
    ASSERT_EQ(n, int(c.out.size())) << c.what;
    for (const SDL_Rect& want : c.out) {
      bool found = false;
      for (int k = 0; k < n; ++k) found = found || same(r[k], want);
      EXPECT_TRUE(found) << c.what << ": no " << want.x << "," << want.y << " " << want.w << "x" << want.h;
    }
  }
}

// Squares whose pixels the window already shows are not sent again; the
// rest of the frame goes in one batch.
TEST(Present, OnlyChangedSquaresAreSent) {
  open_test_display();
  update_screen();
  begin_present();
  update_tile(48, 48);
  update_rect(32, 24, 576, 12);
  end_present();
  EXPECT_EQ(last_present().rects, 0);

  draw_tile(48, 48, 0);   // the test font's tiles are empty: still the same pixels
  fill_square(100, 100, 4, 9);
  fill_square(120, 100, 2, 9);   // only in the square at 98
  begin_present();
  update_tile(48, 48);
  update_tile(96, 96);
  update_tile(98, 96);
  update_tile(98, 96);
  end_present();
  EXPECT_EQ(last_present().rects, 1);
  EXPECT_EQ(last_present().pixels, 26 * 24);

  begin_present();   // sent already
  update_tile(96, 96);
  end_present();
  EXPECT_EQ(last_present().rects, 0);

  fill_square(600, 400, 2, 3);
  begin_present();
  update_screen();   // a full update within a frame sends the whole screen once
  update_tile(600, 400);
  end_present();
  EXPECT_EQ(last_present().pixels, long(SCREEN_WIDTH) * SCREEN_HEIGHT);
}

// At scale n every game pixel is an n x n block of the window in its
// colour; the mouse maps back to the game pixel under it.
TEST(Present, ScaledWindowShowsEveryPixelAsABlock) {
  open_test_display();
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    uint8_t* row = screen_row(y);
    for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = uint8_t(x * 3 + y * 5);
  }
  for (int n : {3, 2, 1}) {
    ASSERT_EQ(display_set_scale(n), DisplayStatus::OK);
    ASSERT_EQ(display_scale(), n);
    fill_square(48, 48, 24, 7);   // and a frame's change
    begin_present();
    update_tile(48, 48);
    end_present();
    SDL_Surface* w = SDL_GetVideoSurface();
    ASSERT_EQ(w->w, SCREEN_WIDTH * n);
    ASSERT_EQ(w->h, SCREEN_HEIGHT * n);
    ASSERT_EQ(w->format->BitsPerPixel, 8);   // the dummy driver's
    int wrong = 0;
    for (int y = 0; y < w->h; ++y)
      for (int x = 0; x < w->w; ++x)
        wrong += static_cast<const uint8_t*>(w->pixels)[y * w->pitch + x] != pixel(x / n, y / n);
    EXPECT_EQ(wrong, 0) << "at scale " << n;

    reset_input();
    for (int dx : {0, n - 1}) {
      int x = 100, y = 49;
      game_to_window(&x, &y);
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = Uint16(x + dx);
      e.motion.y = Uint16(y + dx);
      SDL_PushEvent(&e);
      pump_events();
      EXPECT_EQ(mouse_x(), 100) << "scale " << n << " +" << dx;
      EXPECT_EQ(mouse_y(), 49) << "scale " << n << " +" << dx;
    }
  }
}

namespace {

// The game's data in a directory of its own, the display and the sets
// loaded as the game starts them.
bool set_up_game(const char* dir_name) {
  const std::string data = burk_test::binary_dir() + "/data";
  if (access((data + "/redbrick.lbm").c_str(), R_OK) != 0) return false;
  burk_test::enter_temp_dir(dir_name);
  EXPECT_EQ(symlink(data.c_str(), "data"), 0);
  open_test_display();
  set_default_config();
  reset_screen_palette();
  for (int k = 0; k < GFX_SET_COUNT; ++k) {
    EXPECT_EQ(load_gfx_set(k), SetLoad::OK) << set_load_message();
    merge_set_colours(k);
  }
  apply_screen_palette();
  build_tile_cache();
  build_glyph_table();
  return true;
}

// A demonstration from its first frame, as the game starts one.
void start_demonstration(Game& game, int level) {
  srand(1);   // the artwork variants
  clear_sprites(game.run);
  clear_dirty();
  reset_input();
  snprintf(player_name, sizeof player_name, "tester");
  game.run.level = level;
  change_mode(game, Mode::DEMO);
  frame_wait_ms = 0;
  pending_ticks = 0;
}

// Every bit of the picture and its palette, word by word: a step that is a
// bijection of the hash, so one changed byte always shows.
uint64_t quick_hash() {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  };
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch;
    for (int x = 0; x < SCREEN_WIDTH; x += 8) {
      uint64_t w;
      memcpy(&w, row + x, 8);
      mix(w);
    }
  }
  for (int k = 0; k < 768; k += 8) {
    uint64_t w;
    memcpy(&w, current_palette + k, 8);
    mix(w);
  }
  return h;
}

// Whether the window shows the picture as drawn, every game pixel a
// scale x scale block (the dummy driver's window is 8-bit).
bool window_shows_picture() {
  SDL_Surface* w = SDL_GetVideoSurface();
  if (!w || w->format->BitsPerPixel != 8) return false;
  const int n = display_scale();
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch;
    const uint8_t* shown = static_cast<const uint8_t*>(w->pixels) + y * n * w->pitch;
    if (n == 1) {
      if (memcmp(row, shown, SCREEN_WIDTH) != 0) return false;
      continue;
    }
    for (int x = 0; x < SCREEN_WIDTH; ++x)
      if (shown[x * n] != row[x]) return false;
  }
  return true;
}

struct Played {
  std::vector<uint64_t> screens;   // after each frame
  SpriteCounts counts;             // sprite work over the whole demonstration
  int window_behind = 0;           // the first frame whose end the window did not show, or 0
};

// The demonstration of a level frame by frame until it moves on to the
// next level (the hero escaped), at most max_frames.
Played play_demonstration(Game& game, int level, int max_frames, bool keep) {
  keep_still_sprites = keep;
  start_demonstration(game, level);
  EXPECT_EQ(game.run.level, level) << "no movie for level " << level;
  Played p;
  const SpriteCounts before = sprite_counts();
  for (int frame = 1; frame <= max_frames && game.run.level == level; ++frame) {
    push_tick();
    if (frame_step(game)) break;
    p.screens.push_back(quick_hash());
    if (!p.window_behind && !window_shows_picture()) p.window_behind = frame;
  }
  const SpriteCounts after = sprite_counts();
  p.counts = SpriteCounts{after.drawn - before.drawn, after.kept - before.kept, after.restored - before.restored};
  end_run(game);
  keep_still_sprites = true;
  return p;
}

}  // namespace

TEST(Present, LevelZeroDemonstrationAtFixedTicks) {
  Game game{};
  if (!set_up_game("present")) GTEST_SKIP() << "game data not built";
  alarm(120);   // a frame that never ends fails the test instead of hanging it
  start_demonstration(game, 0);

  int shot = 0;
  for (int frame = 1; frame <= 3000; ++frame) {
    push_tick();
    ASSERT_FALSE(frame_step(game));
    if (frame % 250) continue;
    uint64_t h = screen_hash();
    EXPECT_EQ(h, DEMO_SCREENS[shot]) << "frame " << frame << std::hex << ": 0x" << h;
    ++shot;
  }
  end_run(game);
  alarm(0);
  burk_test::leave_temp_dir();
}

// Leaving still figures on the screen must give, frame after frame, the very
// picture that erasing and drawing every one of them gives: level 0, level 7
// (enemies trapped in holes) and level 200 (the flashing object, the hidden
// enemy, many enemies and holes), each to the hero's escape.
TEST(Present, StillSpritesLeaveEveryFrameAsDrawingThemAll) {
  Game game{};
  if (!set_up_game("still")) GTEST_SKIP() << "game data not built";
  alarm(110);
  const std::string masters = burk_test::binary_dir() + "/data/masters.bkl";
  name_store(game.store, masters.c_str());
  sound_enabled = false;   // the victory effect is not waited for
  for (int level : {0, 7, 200}) {
    const Played all = play_demonstration(game, level, 12000, false);
    const Played still = play_demonstration(game, level, 12000, true);
    ASSERT_GT(all.screens.size(), 500u) << "level " << level;
    ASSERT_EQ(still.screens.size(), all.screens.size()) << "level " << level;
    size_t differ = 0;
    while (differ < all.screens.size() && all.screens[differ] == still.screens[differ]) ++differ;
    EXPECT_EQ(differ, all.screens.size()) << "level " << level << ": frame " << differ + 1 << " differs";
    // A message that goes, a score, a figure: each frame ends with all of it in the window.
    EXPECT_EQ(all.window_behind, 0) << "level " << level << ": the window missed what was drawn";
    EXPECT_EQ(still.window_behind, 0) << "level " << level << ": the window missed what was drawn";

    const double frames = double(all.screens.size());
    printf("level %d, %zu frames: sprite draws per frame %.2f -> %.2f, restores %.2f -> %.2f, "
           "left standing %.2f\n",
           level, all.screens.size(), all.counts.drawn / frames, still.counts.drawn / frames,
           all.counts.restored / frames, still.counts.restored / frames, still.counts.kept / frames);
    EXPECT_EQ(all.counts.kept, 0) << level;
    EXPECT_EQ(still.counts.drawn + still.counts.kept, all.counts.drawn) << "level " << level;
    EXPECT_LT(still.counts.drawn, all.counts.drawn) << "level " << level;
  }
  alarm(0);
  burk_test::leave_temp_dir();
}

// A tick that did more than its list holds: the field is drawn afresh and
// the window is sent the whole picture.
TEST(Present, ATickWhoseEventsOverflowIsShownWhole) {
  Game game{};
  if (!set_up_game("overflow")) GTEST_SKIP() << "game data not built";
  start_demonstration(game, 0);
  for (int frame = 0; frame < 20; ++frame) {
    push_tick();
    ASSERT_FALSE(frame_step(game));
  }
  ASSERT_TRUE(window_shows_picture());
  // The rules changed a row of cells that the list had no room to tell.
  for (int c = MAP_COLUMNS + 2; c < MAP_COLUMNS + 2 + FIELD_COLUMNS; ++c)
    game.run.field.map[c] = game.run.field.map[c] == CELL_BRICK ? CELL_EMPTY : CELL_BRICK;
  TickEvents events;
  clear_events(events);
  for (int k = 0; k <= TICK_EVENT_CAPACITY; ++k) add_event(events, EVENT_SOUND_STOP, RUN_SOUND_DIG);
  ASSERT_TRUE(events.overflow);
  draw_tick_events(game.run, events);
  const uint64_t drawn = quick_hash();
  draw_field(game.run);
  EXPECT_EQ(quick_hash(), drawn) << "the field was drawn as it is now";
  view_present();
  EXPECT_TRUE(window_shows_picture()) << "and all of it reached the window";
  end_run(game);
  burk_test::leave_temp_dir();
}
