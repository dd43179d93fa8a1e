// SPDX-License-Identifier: GPL-2.0-or-later
// The display: start-up, palette, and the exact pixels each primitive touches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/display.h"
#include "shell/startup.h"
#include "tests/support/support.h"

namespace {

// Checks display start-up, window scaling, the palette and the drawing primitives, comparing the
// whole screen after most drawing calls. The fixture opens one SDL screen for the suite, under the
// dummy driver unless the environment names another, and before each test loads a known palette
// and paints a background whose values depend on position. Drawing tests then compare changes(),
// the pixels that differ from that background, with what they expect, so a stray pixel fails as
// well as a missing one. Start-ups that need an unopened SDL run in child processes. init_messages
// keeps what display_init wrote to stderr until InitSetsTheMode reads it.
std::string init_messages;

class Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The screen outlives the suite, so when the suite is set up again in the same process the
    // open screen and the first init_messages are kept.
    if (screen) return;
    burk_test::enter_temp_dir("display");   // no burk.bmp anywhere: no icon, no message
    video_flags = 0;
    testing::internal::CaptureStderr();
    ASSERT_EQ(display_init(exit_handler), DisplayStatus::OK);
    init_messages = testing::internal::GetCapturedStderr();
    burk_test::leave_temp_dir();
  }

  void SetUp() override {
    ASSERT_NE(screen, nullptr);
    // Grey everywhere but a black 0 and a white 250.
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 128;
    rgb[0] = rgb[1] = rgb[2] = 0;
    rgb[750] = rgb[751] = rgb[752] = 255;
    // Set anew for each test, because some tests load palettes with other black and white entries,
    // and the expected values below count on 0 and 250.
    set_palette(rgb);
    paint_background();
  }

  // The sum wraps at 256: (300, 300) gives 2100 + 3900 = 6000, which is 112. Neighbours differ by
  // 7 across and 13 down, so a picture one pixel out of place shows.
  static uint8_t background(int x, int y) { return uint8_t(x * 7 + y * 13); }

  static void paint_background() {
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
      uint8_t* row = screen_row(y);
      for (int x = 0; x < SCREEN_WIDTH; x++) row[x] = background(x, y);
    }
  }

  static uint8_t pixel(int x, int y) { return screen_row(y)[x]; }

  // Every pixel that differs from the background, as (x, y) -> value.
  static std::map<std::pair<int, int>, int> changes() {
    // A pixel drawn in the value it already had cannot be told from an untouched one and is
    // missing here; expected sets must leave it out too.
    std::map<std::pair<int, int>, int> out;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
      uint8_t* row = screen_row(y);
      for (int x = 0; x < SCREEN_WIDTH; x++)
        if (row[x] != background(x, y)) out[{x, y}] = row[x];
    }
    return out;
  }
};

TEST_F(Display, InitSetsTheMode) {
  EXPECT_EQ(screen->w, 640);
  EXPECT_EQ(screen->h, 480);
  EXPECT_EQ(screen->format->BitsPerPixel, 8);
  EXPECT_FALSE(display_full_screen());   // video_flags 0, as with -w
  EXPECT_EQ(display_scale(), 1);          // the dummy driver names no desktop size
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  EXPECT_STREQ(title, "SdlBurrowkin");
  EXPECT_STREQ(icon, "SdlBurrowkin");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Later tests write their own tiles straight into tile_cache, so it has to exist once
  // display_init returns.
  ASSERT_NE(tile_cache, nullptr);
  ASSERT_NE(under_store, nullptr);
  // The missing icon says nothing.
  EXPECT_EQ(init_messages, "");
}

// The scale over common desktops: a window leaves room above and below,
// full screen takes the whole desktop, and a scale asked for is kept when
// the desktop holds it, and refused (then said) when not.
TEST(DisplayScale, LargestThatFitsOrTheOneAskedFor) {
  // A desktop of 0x0 stands for an unknown size, and requested 0 for no wish. At 1920x1080 scale 2
  // needs 1280x960 and fits, while 3 would need 1440 rows. At 2560x1440 scale 3 fills the height
  // exactly: a window left to choose takes 2, full screen takes 3, and a window asked for 3 gets
  // it.
  struct Case {
    int w, h, requested;
    bool full;
    int scale;
    // Not simply "got something else than asked": full screen on an unknown desktop falls from 3
    // to 1 without counting as refused.
    bool refused;
  } cases[] = {
      {1024, 768, 0, false, 1, false},   {1280, 720, 0, false, 1, false},  {1280, 1024, 0, false, 2, false},
      {1366, 768, 0, false, 1, false},   {1920, 1080, 0, false, 2, false}, {2560, 1440, 0, false, 2, false},
      {3840, 2160, 0, false, 4, false},  {1920, 1080, 0, true, 2, false},  {2560, 1440, 0, true, 3, false},
      {1920, 1080, 3, false, 2, true},   {1920, 1080, 8, false, 2, true},  {1920, 1080, 1, false, 1, false},
      {2560, 1440, 3, false, 3, false},  {3840, 2160, 8, true, 4, true},   {800, 600, 2, false, 1, true},
      {640, 480, 0, false, 1, false},    {0, 0, 3, false, 3, false},       {0, 0, 0, false, 1, false},
      {0, 0, 3, true, 1, false},
  };
  for (const Case& c : cases) {
    WindowScale got = choose_window_scale(c.w, c.h, c.requested, c.full);
    EXPECT_EQ(got.scale, c.scale) << c.w << "x" << c.h << " asked " << c.requested << (c.full ? " full" : "");
    EXPECT_EQ(got.refused, c.refused) << c.w << "x" << c.h << " asked " << c.requested;
  }
}

TEST_F(Display, PaletteReachesTheSurfaceAndPicksBlackAndWhite) {
  uint8_t rgb[768] = {};
  // The filler runs from 100 to 106, so it comes near neither the 250 of the white candidates nor
  // the 3 of the black one.
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(100 + i % 7);
  rgb[3 * 9] = rgb[3 * 9 + 1] = rgb[3 * 9 + 2] = 250;     // tied for white
  rgb[3 * 12] = rgb[3 * 12 + 1] = rgb[3 * 12 + 2] = 250;
  rgb[3 * 200] = rgb[3 * 200 + 1] = rgb[3 * 200 + 2] = 3;  // nearest to black
  set_palette(rgb);
  // Entries 9 and 12 are equally bright; the lower index wins.
  EXPECT_EQ(white_index, 9);
  EXPECT_EQ(black_index, 200);
  EXPECT_EQ(memcmp(current_palette, rgb, 768), 0);
  const SDL_Color* c = screen->format->palette->colors;
  EXPECT_EQ(c[200].r, 3);
  EXPECT_EQ(c[9].g, 250);
  // Blue of entry 1 is byte 3 * 1 + 2 = 5, which holds 105; a swapped channel order would show
  // here.
  EXPECT_EQ(c[1].b, rgb[5]);
}

TEST_F(Display, NearestColour) {
  uint8_t rgb[768] = {};
  auto put = [&](int i, int r, int g, int b) {
    rgb[3 * i] = uint8_t(r), rgb[3 * i + 1] = uint8_t(g), rgb[3 * i + 2] = uint8_t(b);
  };
  // Green fills the table first, so the four entries set afterwards are the only other colours.
  for (int i = 0; i < 256; i++) put(i, 0, 255, 0);
  put(0, 0, 0, 0);
  put(5, 150, 0, 50);
  put(6, 50, 0, 150);
  put(255, 255, 255, 255);   // the last entry takes part too
  // For (100, 0, 100) both 5 and 6 are 50 away in red and 50 in blue, a true tie. (10, 0, 190) is
  // 40 away from 6 in those channels but 140 from 5.
  struct Case { int r, g, b, want; };
  const Case cases[] = {
      {0, 0, 0, 0},      {255, 255, 255, 255}, {250, 10, 10, 5},
      {100, 0, 100, 5},  // equally near 5 and 6: the lower index
      {0, 250, 0, 1},    // 1..4 and 7..254 all match: the first
      {10, 0, 190, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nearest_colour(rgb, c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
}

TEST_F(Display, ResetScreenPaletteKeepsTheOtherEntries) {
  memset(screen_palette, 77, sizeof screen_palette);
  screen_colour_count = 40;
  reset_screen_palette();
  // The OR is 0 only when all three bytes are 0; byte 3, the first of entry 1, must keep its 77.
  EXPECT_EQ(screen_palette[0] | screen_palette[1] | screen_palette[2], 0);
  EXPECT_EQ(screen_palette[3], 77);
  EXPECT_EQ(screen_colour_count, 1);
}

// Each primitive, drawn on the background, against the exact set of pixels it
// must change.
TEST_F(Display, PrimitiveFootprints) {
  using Pixels = std::map<std::pair<int, int>, int>;
  // Adds a rectangle of expected values but leaves out those equal to the background, as changes()
  // does. clear_tile below needs this: at (616, 456) the background is 4312 + 5928 = 10240, which
  // wraps to 0, the very value it draws.
  auto rect = [](Pixels& p, int x, int y, int w, int h, std::function<int(int, int)> v) {
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
        int value = v(x + i, y + j);
        if (value != background(x + i, y + j)) p[{x + i, y + j}] = value;
      }
  };
  // Tile slot 7: a diagonal of zeros, everything else 20 + column.
  uint8_t* tile = tile_cache + 7 * TILE_BYTES;
  for (int j = 0; j < 24; j++)
    for (int i = 0; i < 24; i++) tile[j * 24 + i] = i == j ? 0 : uint8_t(20 + i);
  uint8_t block[TILE_BYTES];
  // Every fifth byte is 0, so a copy that skipped zeros as draw_tile does would leave background
  // showing and fail.
  for (int k = 0; k < TILE_BYTES; k++) block[k] = k % 5 ? uint8_t(k % 251) : 0;

  struct Case {
    const char* name;
    std::function<void()> draw;
    std::function<void(Pixels&)> expect;
  };
  // The codes 256 and 257 mean black and white to the frame functions alone. fill_square keeps the
  // low byte, so 257 becomes index 1, and 258 is index 2 even for a frame.
  const Case cases[] = {
      {"frame_rect 4x2 is a 5x3 outline", [] { frame_rect(10, 10, 4, 2, 33); },
       [&](Pixels& p) {
         // The width and height of a frame are the distance to its far edge: x 10 with width 4
         // reaches column 14, y 10 with height 2 reaches row 12, and the row between has only its
         // two end pixels.
         rect(p, 10, 10, 5, 1, [](int, int) { return 33; });
         rect(p, 10, 12, 5, 1, [](int, int) { return 33; });
         rect(p, 10, 11, 1, 1, [](int, int) { return 33; });
         rect(p, 14, 11, 1, 1, [](int, int) { return 33; });
       }},
      {"frame_rect with h 0 is one row", [] { frame_rect(600, 470, 39, 0, 4); },
       [&](Pixels& p) { rect(p, 600, 470, 40, 1, [](int, int) { return 4; }); }},
      {"frame_square 257 is white", [] { frame_square(50, 60, 3, COLOUR_WHITE); },
       [&](Pixels& p) {
         rect(p, 50, 60, 4, 4, [](int x, int y) {
           return (x == 50 || x == 53 || y == 60 || y == 63) ? 250 : background(x, y);
         });
       }},
      {"frame_square 256 is black", [] { frame_square(0, 0, 1, COLOUR_BLACK); },
       [&](Pixels& p) { rect(p, 0, 0, 2, 2, [](int, int) { return 0; }); }},
      {"frame_rect 258 is a plain index", [] { frame_rect(5, 5, 1, 1, 258); },
       [&](Pixels& p) { rect(p, 5, 5, 2, 2, [](int, int) { return 2; }); }},
      {"fill_square takes the low 8 bits", [] { fill_square(20, 30, 3, 256 + 7); },
       [&](Pixels& p) { rect(p, 20, 30, 3, 3, [](int, int) { return 7; }); }},
      {"fill_square 257 is not white", [] { fill_square(20, 30, 2, COLOUR_WHITE); },
       [&](Pixels& p) { rect(p, 20, 30, 2, 2, [](int, int) { return 1; }); }},
      {"fill_square8", [] { fill_square8(632, 472, 9); },
       [&](Pixels& p) { rect(p, 632, 472, 8, 8, [](int, int) { return 9; }); }},
      {"clear_tile", [] { clear_tile(616, 456); },
       [&](Pixels& p) { rect(p, 616, 456, 24, 24, [](int, int) { return 0; }); }},
      {"draw_tile keeps what lies under its zeros", [] { draw_tile(100, 200, 7); },
       [&](Pixels& p) {
         // The tile's zeros lie where column equals row; there the background must survive.
         rect(p, 100, 200, 24, 24, [](int x, int y) {
           return x - 100 == y - 200 ? background(x, y) : 20 + (x - 100);
         });
       }},
      {"put_pixels24 writes zeros too", [&] { put_pixels24(33, 44, block); },
       [&](Pixels& p) {
         rect(p, 33, 44, 24, 24, [&](int x, int y) { return block[(y - 44) * 24 + (x - 33)]; });
       }},
      {"toggle_marker swaps black and white in 11x11", [] { toggle_marker(300, 300); },
       [&](Pixels& p) {
         rect(p, 300, 300, 11, 11, [](int x, int y) {
           int v = background(x, y);
           return v == 0 ? 250 : v == 250 ? 0 : v;
         });
       }},
      {"areas leaving the screen are not drawn", [] {
         // Each area passes an edge by a little or has a negative size, and must be left out
         // whole, not clipped. The frame at x 600 with width 40 would end in column 640, one too
         // far; clear_tile at 457 would end in row 480.
         fill_square(630, 0, 24, 5);
         frame_rect(600, 470, 40, 10, 5);
         draw_tile(-2, 0, 7);
         clear_tile(0, 457);
         toggle_marker(630, 470);
         frame_rect(10, 10, -1, 3, 5);
       },
       [](Pixels&) {}},
      {"slots outside the tables are not drawn", [] {
         draw_tile(0, 0, TILE_SLOTS);
         restore_under(0, 0, -1);
         restore_under(0, 0, UNDER_SLOTS);
       },
       [](Pixels&) {}},
  };
  for (const Case& c : cases) {
    // Repainted for each case, or the pixels of the case before would count as changes.
    paint_background();
    c.draw();
    Pixels want;
    c.expect(want);
    EXPECT_EQ(changes(), want) << c.name;
  }
}

TEST_F(Display, ToggleMarkerTwiceRestores) {
  fill_square(300, 300, 5, 0);
  fill_square(305, 305, 5, 250);
  auto before = changes();
  toggle_marker(301, 302);
  // Shows that the first toggle did something; without this, a toggle_marker that did nothing
  // would pass. The marker covers part of the black square and the whole white one.
  EXPECT_NE(changes(), before);
  toggle_marker(301, 302);
  EXPECT_EQ(changes(), before);
}

TEST_F(Display, SaveUnderAndRestore) {
  save_under(200, 100, 127);
  // The fill covers x 190 to 239 and y 90 to 139, more than the saved 24x24 square on every side.
  // After the restore the ring round that square must still be 3.
  fill_square(190, 90, 50, 3);
  restore_under(200, 100, 127);
  for (auto& [at, v] : changes()) {
    bool inside = at.first >= 200 && at.first < 224 && at.second >= 100 && at.second < 124;
    ASSERT_FALSE(inside) << at.first << "," << at.second;
    EXPECT_EQ(v, 3);
  }
}

TEST_F(Display, ClearScreenAndUpdates) {
  clear_screen();
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++) ASSERT_EQ(pixel(x, y), 0);
  // The updates hand the surface back to SDL; drawing after them works again.
  update_screen();
  update_rect(32, 24, 576, 12);
  update_tile(616, 456);
  // Starting at (1, 1) the square ends at (8, 8), so the pixel read below is its last corner.
  fill_square8(1, 1, 6);
  update_tile(0, 0);
  EXPECT_EQ(pixel(8, 8), 6);
  EXPECT_EQ(screen_row(-1), nullptr);
  EXPECT_EQ(screen_row(480), nullptr);
  // Rows lie pitch bytes apart, which need not equal the width, so pixels are reached through
  // screen_row.
  EXPECT_EQ(screen_row(1) - screen_row(0), screen->pitch);
}

TEST_F(Display, WithoutAScreenNothingIsTouched) {
  SDL_Surface* real = screen;
  screen = nullptr;
  clear_screen();
  clear_tile(0, 0);
  draw_tile(0, 0, 0);
  put_pixels24(0, 0, tile_cache);
  save_under(0, 0, 0);
  restore_under(0, 0, 0);
  fill_square(0, 0, 24, 1);
  fill_square8(0, 0, 1);
  frame_square(0, 0, 5, 1);
  frame_rect(0, 0, 5, 5, 1);
  toggle_marker(0, 0);
  screen_lock();
  screen_unlock();
  update_screen();
  update_rect(0, 0, 10, 10);
  update_tile(0, 0);
  // The checks up to the restore of screen are EXPECTs, which do not return early; an ASSERT here
  // could leave the later tests without a screen.
  EXPECT_EQ(screen_row(0), nullptr);
  // The palette is still kept, for the editors' tests and tools.
  uint8_t rgb[768] = {};
  rgb[3] = rgb[4] = rgb[5] = 255;
  set_palette(rgb);
  EXPECT_EQ(white_index, 1);
  // The screen must be back before changes() reads it. The result is compared with the background
  // painted in SetUp.
  screen = real;
  EXPECT_TRUE(changes().empty());
}

// The start-up failures and the full-screen flag each want a fresh process.
TEST(DisplayStart, FailedSdlInitIsReportedAndTheGameEndsWithStatus1) {
  // In this style the child starts the test program anew and runs just this test, so it does not
  // inherit the screen the suite above has opened. The environment change stays in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        const DisplayStatus status = display_init(exit_handler);
        if (status != DisplayStatus::NO_SDL) exit(9);
        end_on_display_failure(status);
      },
      testing::ExitedWithCode(1), "Couldn't initialize SDL: ");
}

TEST(DisplayStart, FullScreenUnlessWindowed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child answers by its exit status: 7 when both the display's own flag and the SDL surface
  // say full screen, 8 when either does not, 9 when display_init failed.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        video_flags = SDL_FULLSCREEN;
        if (display_init(exit_handler) != DisplayStatus::OK) exit(9);
        exit(display_full_screen() && (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
