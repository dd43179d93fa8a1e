// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas: the 8-bit picture, palette, tile cache and primitives.
#include "media/canvas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the 8-bit picture in an SDL software surface and draws on it straight through its pixel
// memory. Drawing goes through begin_draw, which checks the area, tells the draw watch, takes the
// lock and returns the first pixel; callers then step down by pitch. The drawing calls leave the
// surface locked, so screen_unlock has to follow once a round of drawing is done. Palette changes
// go through set_palette, which also refreshes the black and white indices used by frames and
// markers.
SDL_Surface* screen;
uint8_t screen_palette[768];
int screen_colour_count;
uint8_t current_palette[768];
uint8_t black_index;
uint8_t white_index;
uint8_t* tile_cache;
uint8_t* under_store;
uint32_t tile_cache_version;

static_assert(sizeof(screen_palette) == 3 * 256, "one RGB triple per entry");
static_assert(TILE_BYTES == 576, "tiles are 24 x 24");
static_assert(TILE_SLOTS == 4 * 96, "96 tiles per graphics set");
constexpr int MARKER_SIZE = 11;

// The surface's pixels, its row stride and its lock state.
static uint8_t* pixel_base;
static int pitch;
static bool must_lock;
static bool locked;
// Set when SDL_LockSurface failed: the pixels may not be there, so drawing
// stays off until the next update releases the lock.
static bool lock_failed;

static SDL_Color sdl_colours[256];
static DrawWatch draw_watch;
static void (*palette_watch)();

void set_draw_watch(DrawWatch watch) { draw_watch = watch; }
void set_palette_watch(void (*watch)()) { palette_watch = watch; }

void watch_present(int x, int y, int w, int h) {
  if (draw_watch) draw_watch(x, y, w, h, false);
}

const char* canvas_status_text(CanvasStatus status) {
  switch (status) {
    case CanvasStatus::OK: return "ok";
    case CanvasStatus::NO_MEMORY: return "No memory";
  }
  return "unknown";
}

// Each buffer is allocated only while its pointer is null, so a repeated call keeps existing
// contents, and a retry after a failure asks just for what is lacking. New buffers are not
// cleared.
bool alloc_display_buffers() {
  if (!under_store) under_store = static_cast<uint8_t*>(malloc(size_t(UNDER_SLOTS) * TILE_BYTES));
  if (!tile_cache) tile_cache = static_cast<uint8_t*>(malloc(size_t(TILE_SLOTS) * TILE_BYTES));
  return under_store && tile_cache;
}

// The pointers are nulled so that draw_tile, save_under and restore_under turn into no-ops and
// alloc_display_buffers can allocate again.
void free_display_buffers() {
  free(tile_cache);
  tile_cache = nullptr;
  free(under_store);
  under_store = nullptr;
}

CanvasStatus canvas_open() {
  if (!alloc_display_buffers()) return CanvasStatus::NO_MEMORY;
  if (screen) SDL_FreeSurface(screen);
  screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, 0, 0, 0);
  if (!screen) return CanvasStatus::NO_MEMORY;
  pixel_base = static_cast<uint8_t*>(screen->pixels);
  pitch = screen->pitch;
  must_lock = SDL_MUSTLOCK(screen);
  locked = false;
  lock_failed = false;
  // The memset below bypasses begin_draw, so the watch is told of the whole picture here.
  if (draw_watch) draw_watch(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, true);
  memset(pixel_base, 0, size_t(pitch) * SCREEN_HEIGHT);
  return CanvasStatus::OK;
}

// tile_cache and under_store stay allocated; free_display_buffers releases them.
void canvas_close() {
  if (screen) SDL_FreeSurface(screen);
  screen = nullptr;
  pixel_base = nullptr;
}

// --- Surface access ----------------------------------------------------------

void screen_lock() {
  if (!screen) return;
  if (!locked && must_lock) {
    if (SDL_LockSurface(screen) < 0) {
      fprintf(stderr, "Couldn't lock display surface: %s\n", SDL_GetError());
      lock_failed = true;
    } else {
      // A hardware surface's pixels are only valid, and may move, under the lock.
      pixel_base = static_cast<uint8_t*>(screen->pixels);
    }
  }
  // Set even after a failure, so later draws do not retry the lock until screen_unlock has cleared
  // the state.
  locked = true;
}

void screen_unlock() {
  if (!screen) return;
  if (locked && must_lock) {
    // A lock that failed was never taken, so it must not be released.
    if (!lock_failed) SDL_UnlockSurface(screen);
    locked = false;
  }
  lock_failed = false;
}

// The stride is stored even when the result is null.
const uint8_t* canvas_pixels(int* row_pitch) {
  *row_pitch = pitch;
  return lock_failed ? nullptr : pixel_base;
}

const SDL_Color* canvas_colours() { return sdl_colours; }

// Locks and gives the pixel base when the area [x, x+w) x [y, y+h) may be
// drawn; null without a screen, after a failed lock, or for an area that
// leaves the screen (callers keep inside it; this keeps a slip from
// writing outside the surface).
static uint8_t* begin_draw(int x, int y, int w, int h) {
  if (!screen) return nullptr;
  // Comparing x with SCREEN_WIDTH - w avoids overflow in x + w. An area partly outside is refused
  // whole, not clipped: a 24-pixel tile passes at x = 616 and is dropped at 617.
  if (x < 0 || y < 0 || w < 0 || h < 0 || x > SCREEN_WIDTH - w || y > SCREEN_HEIGHT - h)
    return nullptr;
  if (draw_watch) draw_watch(x, y, w, h, true);
  screen_lock();
  if (lock_failed || !pixel_base) return nullptr;
  return pixel_base + y * pitch + x;
}

uint8_t* screen_row(int y) {
  if (y < 0 || y >= SCREEN_HEIGHT) return nullptr;
  return begin_draw(0, y, SCREEN_WIDTH, 1);
}

// --- Palette --------------------------------------------------------------------

void reset_screen_palette() {
  // Only entry 0 is rewritten; the bytes of entries 1 to 255 stay as they were.
  screen_palette[0] = screen_palette[1] = screen_palette[2] = 0;
  screen_colour_count = 1;
}

int nearest_colour(const uint8_t* rgb, int r, int g, int b) {
  int best = 0;
  // Minus one means no candidate yet, so entry 0 is always taken first. Distances are squared: for
  // black, (5,5,5) scores 75 and beats (0,0,10) at 100.
  long best_distance = -1;
  for (int i = 0; i < 256; i++) {
    long dr = r - rgb[3 * i], dg = g - rgb[3 * i + 1], db = b - rgb[3 * i + 2];
    long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {   // strictly nearer: ties keep the lower index
      best = i;
      best_distance = d;
    }
  }
  return best;
}

void set_palette(const uint8_t* rgb) {
  for (int i = 0; i < 256; i++) {
    sdl_colours[i].r = rgb[3 * i];
    sdl_colours[i].g = rgb[3 * i + 1];
    sdl_colours[i].b = rgb[3 * i + 2];
    sdl_colours[i].unused = 0;
  }
  // A caller may pass current_palette itself, and memcpy must not be given overlapping buffers.
  if (rgb != current_palette) memcpy(current_palette, rgb, sizeof current_palette);
  if (screen) SDL_SetColors(screen, sdl_colours, 0, 256);
  // Searched after the copy, since both lookups read current_palette.
  black_index = uint8_t(nearest_colour(current_palette, 0, 0, 0));
  white_index = uint8_t(nearest_colour(current_palette, 255, 255, 255));
  // Called last, so the watch finds the SDL colours and both indices already updated.
  if (palette_watch) palette_watch();
}

void apply_screen_palette() { set_palette(screen_palette); }

// --- Drawing --------------------------------------------------------------------

void clear_screen() {
  uint8_t* p = begin_draw(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (!p) return;
  for (int row = 0; row < SCREEN_HEIGHT; row++) memset(p + row * pitch, 0, SCREEN_WIDTH);
}

void clear_tile(int x, int y) { fill_square(x, y, TILE_SIZE, 0); }

void draw_tile(int x, int y, int slot) {
  if (!tile_cache || slot < 0 || slot >= TILE_SLOTS) return;
  uint8_t* p = begin_draw(x, y, TILE_SIZE, TILE_SIZE);
  if (!p) return;
  // Slots lie end to end, so slot 2 starts at byte 1152. A zero byte in a tile is transparent and
  // leaves the pixel beneath.
  const uint8_t* src = tile_cache + slot * TILE_BYTES;
  for (int row = 0; row < TILE_SIZE; row++, p += pitch, src += TILE_SIZE)
    for (int col = 0; col < TILE_SIZE; col++)
      if (src[col]) p[col] = src[col];
}

// Copies zeros too, unlike draw_tile; restore_under relies on this to bring back the exact
// background.
void put_pixels24(int x, int y, const uint8_t* block) {
  uint8_t* p = begin_draw(x, y, TILE_SIZE, TILE_SIZE);
  if (!p || !block) return;
  for (int row = 0; row < TILE_SIZE; row++) memcpy(p + row * pitch, block + row * TILE_SIZE, TILE_SIZE);
}

// Call before drawing over the place, then restore_under with the same position and slot. A slot
// holds only its latest save.
void save_under(int x, int y, int slot) {
  if (!under_store || slot < 0 || slot >= UNDER_SLOTS) return;
  uint8_t* p = begin_draw(x, y, TILE_SIZE, TILE_SIZE);
  if (!p) return;
  uint8_t* dst = under_store + slot * TILE_BYTES;
  for (int row = 0; row < TILE_SIZE; row++) memcpy(dst + row * TILE_SIZE, p + row * pitch, TILE_SIZE);
}

void restore_under(int x, int y, int slot) {
  if (!under_store || slot < 0 || slot >= UNDER_SLOTS) return;
  put_pixels24(x, y, under_store + slot * TILE_BYTES);
}

// Takes a raw palette index: COLOUR_BLACK (256) would be masked to 0 here, not turned into
// black_index.
void fill_square(int x, int y, int size, int index) {
  uint8_t* p = begin_draw(x, y, size, size);
  if (!p) return;
  for (int row = 0; row < size; row++) memset(p + row * pitch, index & 0xFF, size_t(size));
}

void fill_square8(int x, int y, int index) { fill_square(x, y, 8, index); }

// The two codes lie just above the byte range, so they cannot clash with a real index. They are
// resolved at drawing time; pixels already drawn keep their index when the palette changes.
static uint8_t colour_index(int colour) {
  if (colour == COLOUR_BLACK) return black_index;
  if (colour == COLOUR_WHITE) return white_index;
  return uint8_t(colour & 0xFF);
}

void frame_square(int x, int y, int size, int colour) { frame_rect(x, y, size, size, colour); }

void frame_rect(int x, int y, int w, int h, int colour) {
  // The outline runs through columns x..x+w and rows y..y+h inclusive.
  if (w < 0 || h < 0) return;
  // One more than w and h because both edges are included: w = 23 outlines a 24-pixel tile
  // exactly, while w = 24 touches 25 columns.
  uint8_t* p = begin_draw(x, y, w + 1, h + 1);
  if (!p) return;
  uint8_t c = colour_index(colour);
  memset(p, c, size_t(w) + 1);
  memset(p + h * pitch, c, size_t(w) + 1);
  for (int row = 1; row < h; row++) {
    p[row * pitch] = c;
    p[row * pitch + w] = c;
  }
}

void toggle_marker(int x, int y) {
  uint8_t* p = begin_draw(x, y, MARKER_SIZE, MARKER_SIZE);
  if (!p) return;
  uint8_t black = black_index, white = white_index;
  for (int row = 0; row < MARKER_SIZE; row++, p += pitch)
    for (int col = 0; col < MARKER_SIZE; col++) {
      // Swaps the two indices and leaves other pixels alone, so a second call at the same place
      // undoes the first while the palette is unchanged. The else keeps a pixel just turned black
      // from being turned back.
      if (p[col] == white)
        p[col] = black;
      else if (p[col] == black)
        p[col] = white;
    }
}
