// SPDX-License-Identifier: GPL-2.0-or-later
// The display: SDL start, the 8-bit mode, palette, tile cache and primitives.
#pragma once
#include <SDL/SDL.h>
#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int TILE_SIZE = 24;
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE;
constexpr int TILE_SLOTS = 384;
constexpr int UNDER_SLOTS = 128;
constexpr int COLOUR_BLACK = 256;   // colour codes of frame_square/frame_rect
constexpr int COLOUR_WHITE = 257;

// --- State owned by the display -------------------------------------------
// The game's 640 x 480 8-bit picture; the window shows it scaled. Null
// until the display starts: drawing is then a no-op.
extern SDL_Surface* screen;
extern uint8_t screen_palette[768];
extern int screen_colour_count;
extern uint8_t current_palette[768];
extern uint8_t black_index;
extern uint8_t white_index;
extern uint8_t* tile_cache;          // TILE_SLOTS * TILE_BYTES
extern uint8_t* under_store;         // UNDER_SLOTS * TILE_BYTES
extern uint32_t video_flags;         // SDL_FULLSCREEN, 0 in a window
extern int window_scale_option;      // --scale 1 to 8; 0 picks the largest that fits
// Counts the times the tile cache was built: a picture drawn before
// another build may look different when drawn again.
extern uint32_t tile_cache_version;

// The whole scale a window (or full screen) gets on a desktop of w x h
// (0: not known): the largest that fits, or the one requested when the
// desktop holds it; refused when it does not.
constexpr int DESKTOP_MARGIN_Y = 64;   // a window leaves this much of the height
struct WindowScale {
  int scale;
  bool refused;
};
WindowScale choose_window_scale(int desktop_w, int desktop_h, int requested, bool full);

// Opens SDL and the window; at_exit (the program's orderly ending) runs at exit.
void display_init(void (*at_exit)());
// Frees the picture; the window goes with SDL_Quit (exit handler).
void display_close();
// Between a window and full screen at the desktop's size; the picture is
// presented anew. False when the other kind could not be set.
bool toggle_full_screen();
// Sets window_scale_option and opens the window anew with it (tests,
// benchmarks); false when that mode could not be set.
bool display_set_scale(int n);
bool display_full_screen();
int display_scale();                     // the window's whole scale, 1 to 8
// Window pixels to game pixels (clamped to the screen), and back to the
// top-left window pixel of a game pixel.
void window_to_game(int* x, int* y);
void game_to_window(int* x, int* y);
// Allocates tile_cache and under_store; false when memory is short.
bool alloc_display_buffers();
void free_display_buffers();

// Told of every area of the picture just before it is drawn (writes) or
// handed to the window (!writes); screen_row tells its whole row. The view
// leaves still figures on the screen by it.
using DrawWatch = void (*)(int x, int y, int w, int h, bool writes);
void set_draw_watch(DrawWatch watch);

void screen_lock();
void screen_unlock();
uint8_t* screen_row(int y);          // locks; null when there is no screen

void reset_screen_palette();
void set_palette(const uint8_t* rgb);
void apply_screen_palette();
int nearest_colour(const uint8_t* rgb, int r, int g, int b);

void clear_screen();
void clear_tile(int x, int y);
void draw_tile(int x, int y, int slot);
void put_pixels24(int x, int y, const uint8_t* block);
void save_under(int x, int y, int slot);
void restore_under(int x, int y, int slot);
void fill_square(int x, int y, int size, int index);
void fill_square8(int x, int y, int index);
void frame_square(int x, int y, int size, int colour);
void frame_rect(int x, int y, int w, int h, int colour);
void toggle_marker(int x, int y);

// Everything presented between these two reaches the window in one
// SDL_UpdateRects call: areas whose pixels the window already shows are
// dropped, the rest merged where that sends fewer pixels.
void begin_present();
void end_present();
// Joins touching rectangles where their bounding box covers no more pixels
// than they do apart (duplicates and contained ones go); gives the new count.
int merge_rects(SDL_Rect* rects, int count);
// What the last end_present handed to SDL.
struct PresentStats {
  int rects;
  long pixels;
};
PresentStats last_present();

void update_screen();
void update_rect(int x, int y, int w, int h);
void update_tile(int x, int y);
