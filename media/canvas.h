// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas: the game's 640 x 480 8-bit picture, its palette, the tile
// cache and the drawing primitives. The window (media/window.h) shows it.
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

// --- State owned by the canvas ---------------------------------------------
// The game's picture; the window shows it scaled. Null until the display
// starts: drawing is then a no-op.
extern SDL_Surface* screen;
extern uint8_t screen_palette[768];
extern int screen_colour_count;
extern uint8_t current_palette[768];
extern uint8_t black_index;
extern uint8_t white_index;
extern uint8_t* tile_cache;          // TILE_SLOTS * TILE_BYTES
extern uint8_t* under_store;         // UNDER_SLOTS * TILE_BYTES
// Counts the times the tile cache was built: a picture drawn before
// another build may look different when drawn again.
extern uint32_t tile_cache_version;

enum class CanvasStatus : uint8_t { OK, NO_MEMORY };
const char* canvas_status_text(CanvasStatus status);

// Makes the picture (all black) and the buffers; nothing is drawn without it.
CanvasStatus canvas_open();
// Frees the picture: later drawing is a no-op.
void canvas_close();
// Allocates tile_cache and under_store; false when memory is short.
bool alloc_display_buffers();
void free_display_buffers();

// Told of every area of the picture just before it is drawn (writes) or
// handed to the window (!writes); screen_row tells its whole row. The view
// leaves still figures on the screen by it.
using DrawWatch = void (*)(int x, int y, int w, int h, bool writes);
void set_draw_watch(DrawWatch watch);
// Told after the palette changed (the window maps it to its colours).
void set_palette_watch(void (*watch)());

void screen_lock();
void screen_unlock();
uint8_t* screen_row(int y);          // locks; null when there is no screen
// The picture's pixels and row stride for the window to read, under
// screen_lock; null without a screen or after a failed lock.
const uint8_t* canvas_pixels(int* pitch);
// The palette as SDL colours.
const SDL_Color* canvas_colours();
// Tells the draw watch of an area handed to the window.
void watch_present(int x, int y, int w, int h);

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
