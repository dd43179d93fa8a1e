// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers that look at the real screen surface: reading text back by
// matching the font's glyphs, a made-up font and tile set for tests that
// run without the game data, and pushing events into SDL's queue.
#pragma once
#include "media/display.h"
#include "media/text.h"
#include "shell/startup.h"

#include <SDL/SDL.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace screen_test {

inline const char* charset() { return FONT_CHARSET; }
constexpr int GLYPHS = GLYPH_COUNT;

// Where glyph g lies in the tile cache (slot, row, column).
inline const uint8_t* glyph_pixels(int g, int r, int c) {
  int slot = 69 + 12 * (g / 18) + (g % 9) / 3;
  int row = 12 * ((g / 9) % 2) + r;
  int column = 8 * ((g % 9) % 3) + c;
  return tile_cache + slot * TILE_BYTES + row * TILE_SIZE + column;
}

// A copy of the screen's pixels (640 per row), taken while a modal screen
// waits; while one is set, the readers below look at it instead of the screen.
using Picture = std::vector<uint8_t>;
inline const Picture*& picture_source() {
  static const Picture* source = nullptr;
  return source;
}

inline uint8_t pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return 0;
  if (const Picture* p = picture_source()) return (*p)[y * SCREEN_WIDTH + x];
  if (!screen) return 0;
  return static_cast<const uint8_t*>(screen->pixels)[y * screen->pitch + x];
}

inline Picture take_picture() {
  Picture p(SCREEN_WIDTH * SCREEN_HEIGHT);
  if (!screen) return p;
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    memcpy(&p[y * SCREEN_WIDTH], static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch, SCREEN_WIDTH);
  return p;
}

// Reads from the picture for as long as this lives.
struct LookAt {
  explicit LookAt(const Picture& p) { picture_source() = &p; }
  ~LookAt() { picture_source() = nullptr; }
};

// The character drawn at (x, y) in white_index, ' ' for a blank cell, '\1'
// for anything that is no glyph.
inline char read_char(int x, int y) {
  for (int g = 0; g < GLYPHS; ++g) {
    bool same = true;
    for (int r = 0; r < 12 && same; ++r)
      for (int c = 0; c < 8 && same; ++c) {
        bool ink = *glyph_pixels(g, r, c) != 0;
        uint8_t p = pixel(x + c, y + r);
        same = ink ? p == white_index : p == black_index;
      }
    if (same) return charset()[g];
  }
  return '\1';
}

inline std::string read_text(int x, int y, int count) {
  std::string s;
  for (int k = 0; k < count; ++k) s += read_char(x + 8 * k, y);
  return s;
}

inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// A centred line as the tally draws it, read back from the screen.
inline std::string read_centred(const std::string& expected, int y) {
  int x = 320 - 8 * (static_cast<int>(expected.size()) / 2);
  return read_text(x, y, static_cast<int>(expected.size()));
}

// The screen's text line at y, 80 cells from x0, trimmed.
inline std::string read_line(int x0, int y) { return trim(read_text(x0, y, (SCREEN_WIDTH - x0) / 8)); }

// Palette: 0 black, 1 to 254 distinct greys and colours, 255 white.
inline void install_test_palette() {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(i);
    rgb[3 * i + 1] = static_cast<uint8_t>(i / 2);
    rgb[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  rgb[0] = rgb[1] = rgb[2] = 0;
  rgb[765] = rgb[766] = rgb[767] = 255;
  memcpy(screen_palette, rgb, sizeof rgb);
  screen_colour_count = 256;
  set_palette(rgb);
}

// Glyph g gets ink at (row 0, column g mod 8) and (row 2, column g div 8)
// plus a bar on row 11; the space glyph stays blank. Every glyph differs.
inline void install_test_font() {
  for (int g = 0; g < GLYPHS; ++g)
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 8; ++c) {
        bool ink = g != SPACE_GLYPH && ((r == 0 && c == g % 8) || (r == 2 && c == g / 8) || r == 11);
        *const_cast<uint8_t*>(glyph_pixels(g, r, c)) = ink ? 7 : 0;
      }
  build_glyph_table();
}

// Opens the dummy display once per process, with the test palette, an
// empty tile cache and the test font.
inline void open_test_display() {
  if (!screen) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    video_flags = 0;
    display_init(exit_handler);
  }
  // The suites can run again with the window at another scale.
  if (const char* scale = getenv("BURK_TEST_SCALE"))
    if (atoi(scale) != display_scale()) display_set_scale(atoi(scale));
  install_test_palette();
  memset(tile_cache, 0, TILE_SLOTS * TILE_BYTES);
  install_test_font();
  clear_screen();
}

inline void push_key(int sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = static_cast<SDLKey>(sym);
  SDL_PushEvent(&e);
}

inline void tap_key(int sym) {
  push_key(sym, true);
  push_key(sym, false);
}

// Events carry window pixels: a game pixel is pushed as the top-left
// window pixel of its block.
inline void push_mouse_move(int x, int y) {
  if (screen) game_to_window(&x, &y);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = Uint16(x);
  e.motion.y = Uint16(y);
  SDL_PushEvent(&e);
}

inline void push_mouse_button(int button, bool down, int x, int y) {
  if (screen) game_to_window(&x, &y);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = Uint8(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = Uint16(x);
  e.button.y = Uint16(y);
  SDL_PushEvent(&e);
}

inline void push_tick() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

// Waits until the condition holds; for a helper thread watching a modal
// screen that blocks the main thread. The bound only stops a test whose
// condition never comes; a busy machine may well be slow to show it.
inline bool wait_until(const std::function<bool()>& condition, int ms = 60000) {
  for (int waited = 0; waited < ms; waited += 2) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

}  // namespace screen_test
