// SPDX-License-Identifier: GPL-2.0-or-later
// The display: SDL start, the 8-bit mode, palette, tile cache and primitives.
#include "media/display.h"

#include "base/fatal.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/safe_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t video_flags = SDL_FULLSCREEN;
int window_scale_option;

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

void set_draw_watch(DrawWatch watch) { draw_watch = watch; }

// What the window shows now, in palette indices: a square handed to a frame's
// present whose pixels equal it is not sent again, so a figure that did not
// move or change costs the X server nothing.
static uint8_t* shown;

// The areas of one frame, gathered between begin_present and end_present.
constexpr int PRESENT_MAX = 80;   // the 64 queued squares, the status lines and some to spare
static SDL_Rect batch[PRESENT_MAX];
static int batch_count;
static bool batching;
static bool batch_whole;
static PresentStats last_stats;

bool alloc_display_buffers() {
  if (!under_store) under_store = static_cast<uint8_t*>(malloc(size_t(UNDER_SLOTS) * TILE_BYTES));
  if (!tile_cache) tile_cache = static_cast<uint8_t*>(malloc(size_t(TILE_SLOTS) * TILE_BYTES));
  if (!shown) shown = static_cast<uint8_t*>(malloc(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT));
  return under_store && tile_cache && shown;
}

void free_display_buffers() {
  free(tile_cache);
  tile_cache = nullptr;
  free(under_store);
  under_store = nullptr;
  free(shown);
  shown = nullptr;
}

static void attach_surface(SDL_Surface* surface) {
  screen = surface;
  pixel_base = static_cast<uint8_t*>(surface->pixels);
  pitch = surface->pitch;
  must_lock = SDL_MUSTLOCK(surface);
  locked = false;
  lock_failed = false;
}

static void set_window_icon() {
  char path[PATH_SIZE];
  for (int k = 0; build_path(path, sizeof path, "burk.bmp", k); k++) {
    // A FIFO or a device by that name is passed over, never waited on.
    FILE* f = fopen_regular(path);
    if (!f) continue;
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFP(f, SDL_TRUE), 1);
    if (icon) {
      SDL_WM_SetIcon(icon, nullptr);   // SDL copies what it needs
      SDL_FreeSurface(icon);
    }
    return;
  }
}

static void open_joysticks() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
    fprintf(stderr, "Couldn't initialize SDL Joystick SubSystem: %s\n", SDL_GetError());
    return;
  }
  int count = SDL_NumJoysticks();
  if (count == 0) {
    fprintf(stderr, "No joystick/joypad found !\n");
    return;
  }
  for (int i = 0; i < count; i++)
    if (!SDL_JoystickOpen(i)) fprintf(stderr, "Failed to open this joystick/joypad (%d)...\n", i);
  SDL_JoystickEventState(SDL_ENABLE);
}

namespace {

// The window: the game's 640 x 480 picture at a whole scale, from the
// palette, with black borders in full screen.
SDL_Surface* window;
int window_scale = 1;
int window_x0, window_y0;   // where the picture starts in the window
bool window_full;
// On X11 the window's puts go out without SDL's XSync after each one: the
// frame's only wake-up is then its sleep, not the wait for the server's
// reply. The window is not locked for drawing either (that lock is only the
// deferred XSync); the server had a whole frame to read the last put.
bool window_async;
int desktop_w, desktop_h;   // 0 when the driver does not say
int native_bpp;
Uint32 window_colours[256];   // the palette in the window's pixel format

constexpr int MAX_SCALE = 8;

// The largest whole scale whose picture fits w x h; 0 when none does.
int fitting_scale(int w, int h) {
  int n = 0;
  while (n < MAX_SCALE && SCREEN_WIDTH * (n + 1) <= w && SCREEN_HEIGHT * (n + 1) <= h) n++;
  return n;
}

void map_window_colours() {
  if (!window || window->format->BitsPerPixel == 8) return;
  for (int i = 0; i < 256; i++)
    window_colours[i] = SDL_MapRGB(window->format, sdl_colours[i].r, sdl_colours[i].g, sdl_colours[i].b);
}

// Sets the window's mode: full screen at the desktop's own size, or a
// window at the chosen scale. Never another display mode, except the
// 640 x 480 one where the desktop's size is not known or too small.
SDL_Surface* open_window(bool full) {
  WindowScale chosen = choose_window_scale(desktop_w, desktop_h, window_scale_option, full);
  int n = chosen.scale, w, h;
  if (chosen.refused)
    fprintf(stderr, "burrowkin: scale %d does not fit the %dx%d desktop; using scale %d\n", window_scale_option,
            desktop_w, desktop_h, n);
  if (full) {
    w = desktop_w > 0 && fitting_scale(desktop_w, desktop_h) ? desktop_w : SCREEN_WIDTH;
    h = desktop_w > 0 && fitting_scale(desktop_w, desktop_h) ? desktop_h : SCREEN_HEIGHT;
  } else {
    w = SCREEN_WIDTH * n;
    h = SCREEN_HEIGHT * n;
  }
  int bpp = native_bpp == 8 || native_bpp == 16 || native_bpp == 32 ? native_bpp : 32;
  char driver[16] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  const bool x11 = strcmp(driver, "x11") == 0;
  Uint32 flags = SDL_SWSURFACE | (bpp == 8 ? SDL_HWPALETTE : 0) | (full ? SDL_FULLSCREEN : 0) |
                 (x11 ? SDL_ASYNCBLIT : 0);
  SDL_Surface* surface = SDL_SetVideoMode(w, h, bpp, flags);
  if (!surface && full && (w != SCREEN_WIDTH || h != SCREEN_HEIGHT)) {
    n = 1;
    w = SCREEN_WIDTH;
    h = SCREEN_HEIGHT;
    surface = SDL_SetVideoMode(w, h, bpp, flags);
  }
  if (!surface) return nullptr;
  window = surface;
  window_full = full;
  window_async = x11 && (surface->flags & SDL_ASYNCBLIT);
  window_scale = n;
  window_x0 = (surface->w - SCREEN_WIDTH * n) / 2;
  window_y0 = (surface->h - SCREEN_HEIGHT * n) / 2;
  if (window->format->BitsPerPixel == 8) SDL_SetColors(window, sdl_colours, 0, 256);
  map_window_colours();
  SDL_FillRect(window, nullptr, 0);   // the borders; the picture follows
  return surface;
}

}  // namespace

WindowScale choose_window_scale(int desktop_w, int desktop_h, int requested, bool full) {
  const bool known = desktop_w > 0 && desktop_h > 0;
  if (full && !known) return WindowScale{1, false};   // the 640 x 480 mode
  // Full screen has the whole desktop; a window leaves room for panels and
  // its title bar above and below, none at the sides.
  int room = known ? fitting_scale(desktop_w, desktop_h - (full ? 0 : DESKTOP_MARGIN_Y)) : 0;
  WindowScale chosen{room > 0 ? room : 1, false};
  if (requested <= 0) return chosen;
  // A scale asked for may take the whole desktop, not more.
  int most = known ? fitting_scale(desktop_w, desktop_h) : MAX_SCALE;
  if (most < 1) most = 1;
  if (requested <= most) return WindowScale{requested, false};
  return WindowScale{most, true};
}

void display_init(void (*at_exit)()) {
  reset_screen_palette();
  if (!alloc_display_buffers()) {
    printf("No memory\n");
    fatal_exit(50);
  }
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
    fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    fatal_exit(1);
  }
  if (at_exit) atexit(at_exit);
  set_window_icon();
  SDL_WM_SetCaption("SdlBurrowkin", "SdlBurrowkin");
  // Before the first mode is set this is the desktop.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  desktop_w = info ? info->current_w : 0;
  desktop_h = info ? info->current_h : 0;
  native_bpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 8;
  if (screen) SDL_FreeSurface(screen);
  screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, 0, 0, 0);
  if (!screen) {
    printf("No memory\n");
    fatal_exit(50);
  }
  attach_surface(screen);
  if (draw_watch) draw_watch(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, true);
  memset(pixel_base, 0, size_t(pitch) * SCREEN_HEIGHT);
  if (!open_window(video_flags & SDL_FULLSCREEN)) {
    fprintf(stderr, "Couldn't set display mode: %s\n", SDL_GetError());
    fatal_exit(5);
  }
  SDL_ShowCursor(SDL_DISABLE);
  open_joysticks();
}

void display_close() {
  if (screen) SDL_FreeSurface(screen);
  screen = nullptr;
  window = nullptr;   // SDL_Quit takes it
  pixel_base = nullptr;
}

bool toggle_full_screen() {
  if (!window) return false;
  bool full = !window_full;
  if (!open_window(full) && !open_window(!full)) {
    fprintf(stderr, "Couldn't set display mode: %s\n", SDL_GetError());
    fatal_exit(5);
  }
  SDL_ShowCursor(SDL_DISABLE);
  update_screen();
  return window_full == full;
}

bool display_set_scale(int n) {
  if (!window || n < 0 || n > MAX_SCALE) return false;
  int before = window_scale_option;
  window_scale_option = n;
  if (!open_window(window_full)) {
    window_scale_option = before;
    if (!open_window(window_full)) {
      fprintf(stderr, "Couldn't set display mode: %s\n", SDL_GetError());
      fatal_exit(5);
    }
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  update_screen();
  return true;
}

bool display_full_screen() { return window && window_full; }
int display_scale() { return window_scale; }

void window_to_game(int* x, int* y) {
  int gx = *x - window_x0, gy = *y - window_y0;
  gx = gx < 0 ? 0 : gx / window_scale;
  gy = gy < 0 ? 0 : gy / window_scale;
  *x = gx < SCREEN_WIDTH ? gx : SCREEN_WIDTH - 1;
  *y = gy < SCREEN_HEIGHT ? gy : SCREEN_HEIGHT - 1;
}

void game_to_window(int* x, int* y) {
  *x = window_x0 + *x * window_scale;
  *y = window_y0 + *y * window_scale;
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
  locked = true;
}

void screen_unlock() {
  if (!screen) return;
  if (locked && must_lock) {
    if (!lock_failed) SDL_UnlockSurface(screen);
    locked = false;
  }
  lock_failed = false;
}

// Locks and gives the pixel base when the area [x, x+w) x [y, y+h) may be
// drawn; null without a screen, after a failed lock, or for an area that
// leaves the screen (callers keep inside it; this keeps a slip from
// writing outside the surface).
static uint8_t* begin_draw(int x, int y, int w, int h) {
  if (!screen) return nullptr;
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
  screen_palette[0] = screen_palette[1] = screen_palette[2] = 0;
  screen_colour_count = 1;
}

int nearest_colour(const uint8_t* rgb, int r, int g, int b) {
  int best = 0;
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
  if (rgb != current_palette) memcpy(current_palette, rgb, sizeof current_palette);
  if (screen) SDL_SetColors(screen, sdl_colours, 0, 256);
  if (window) {
    // An 8-bit window changes colour by itself; any other is drawn anew.
    if (window->format->BitsPerPixel == 8) {
      SDL_SetColors(window, sdl_colours, 0, 256);
    } else {
      map_window_colours();
      if (!batching) update_screen();
      else batch_whole = true;
    }
  }
  black_index = uint8_t(nearest_colour(current_palette, 0, 0, 0));
  white_index = uint8_t(nearest_colour(current_palette, 255, 255, 255));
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
  const uint8_t* src = tile_cache + slot * TILE_BYTES;
  for (int row = 0; row < TILE_SIZE; row++, p += pitch, src += TILE_SIZE)
    for (int col = 0; col < TILE_SIZE; col++)
      if (src[col]) p[col] = src[col];
}

void put_pixels24(int x, int y, const uint8_t* block) {
  uint8_t* p = begin_draw(x, y, TILE_SIZE, TILE_SIZE);
  if (!p || !block) return;
  for (int row = 0; row < TILE_SIZE; row++) memcpy(p + row * pitch, block + row * TILE_SIZE, TILE_SIZE);
}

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

void fill_square(int x, int y, int size, int index) {
  uint8_t* p = begin_draw(x, y, size, size);
  if (!p) return;
  for (int row = 0; row < size; row++) memset(p + row * pitch, index & 0xFF, size_t(size));
}

void fill_square8(int x, int y, int index) { fill_square(x, y, 8, index); }

static uint8_t colour_index(int colour) {
  if (colour == COLOUR_BLACK) return black_index;
  if (colour == COLOUR_WHITE) return white_index;
  return uint8_t(colour & 0xFF);
}

void frame_square(int x, int y, int size, int colour) { frame_rect(x, y, size, size, colour); }

void frame_rect(int x, int y, int w, int h, int colour) {
  // The outline runs through columns x..x+w and rows y..y+h inclusive.
  if (w < 0 || h < 0) return;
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
      if (p[col] == white)
        p[col] = black;
      else if (p[col] == black)
        p[col] = white;
    }
}

// --- Updates --------------------------------------------------------------------

namespace {

// Copies the area's pixels into `shown`; with `only_changed`, reports
// whether any of them differed (and copies nothing when none did).
bool take_shown(const SDL_Rect& r, bool only_changed) {
  if (!shown || !pixel_base || lock_failed) return true;
  const uint8_t* src = pixel_base + r.y * pitch + r.x;
  uint8_t* dst = shown + r.y * SCREEN_WIDTH + r.x;
  int row = 0;
  if (only_changed) {
    while (row < r.h && memcmp(dst + row * SCREEN_WIDTH, src + row * pitch, r.w) == 0) row++;
    if (row == r.h) return false;
  }
  for (; row < r.h; row++) memcpy(dst + row * SCREEN_WIDTH, src + row * pitch, r.w);
  return true;
}

long area(const SDL_Rect& r) { return long(r.w) * r.h; }

SDL_Rect bounds(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return SDL_Rect{Sint16(x0), Sint16(y0), Uint16(x1 - x0), Uint16(y1 - y0)};
}

long overlap(const SDL_Rect& a, const SDL_Rect& b) {
  int w = (a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w) - (a.x > b.x ? a.x : b.x);
  int h = (a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h) - (a.y > b.y ? a.y : b.y);
  return w > 0 && h > 0 ? long(w) * h : 0;
}

bool touching(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// Clipped to the screen; false when nothing is left.
bool clip(int x, int y, int w, int h, SDL_Rect* out) {
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > SCREEN_WIDTH) w = SCREEN_WIDTH - x;
  if (y + h > SCREEN_HEIGHT) h = SCREEN_HEIGHT - y;
  if (w <= 0 || h <= 0) return false;
  *out = SDL_Rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
  return true;
}

// Draws the areas of the picture into the window, each game pixel a
// scale x scale block in the window's colours, and hands them to SDL in
// one call.
void put_in_window(const SDL_Rect* rects, int count) {
  if (!window || !pixel_base || count <= 0) return;
  const bool lock = SDL_MUSTLOCK(window) && !window_async;
  if (lock && SDL_LockSurface(window) < 0) return;
  const int n = window_scale;
  const int bytes = window->format->BytesPerPixel;
  uint8_t* base = static_cast<uint8_t*>(window->pixels);
  const int wpitch = window->pitch;
  SDL_Rect out[PRESENT_MAX];
  int used = 0;
  for (int k = 0; k < count && used < PRESENT_MAX; k++) {
    const SDL_Rect& r = rects[k];
    const size_t row_bytes = size_t(r.w) * n * bytes;
    for (int y = r.y; y < r.y + r.h; y++) {
      const uint8_t* src = pixel_base + y * pitch + r.x;
      uint8_t* dst = base + (window_y0 + y * n) * wpitch + (window_x0 + r.x * n) * bytes;
      if (bytes == 1) {
        if (n == 1)
          memcpy(dst, src, r.w);
        else
          for (int x = 0; x < r.w; x++) memset(dst + x * n, src[x], size_t(n));
      } else if (bytes == 2) {
        uint16_t* d = reinterpret_cast<uint16_t*>(dst);
        for (int x = 0; x < r.w; x++)
          for (int i = 0; i < n; i++) *d++ = uint16_t(window_colours[src[x]]);
      } else {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst);
        for (int x = 0; x < r.w; x++)
          for (int i = 0; i < n; i++) *d++ = window_colours[src[x]];
      }
      for (int i = 1; i < n; i++) memcpy(dst + i * wpitch, dst, row_bytes);
    }
    out[used++] = SDL_Rect{Sint16(window_x0 + r.x * n), Sint16(window_y0 + r.y * n), Uint16(r.w * n),
                           Uint16(r.h * n)};
  }
  if (lock) SDL_UnlockSurface(window);
  SDL_UpdateRects(window, used, out);
  if (window_async) SDL_PumpEvents();   // sends the puts now (it flushes the X output)
}

}  // namespace

int merge_rects(SDL_Rect* rects, int count) {
  bool joined = true;
  while (joined) {
    joined = false;
    for (int i = 0; i < count && !joined; i++)
      for (int j = i + 1; j < count && !joined; j++) {
        if (!touching(rects[i], rects[j])) continue;
        SDL_Rect both = bounds(rects[i], rects[j]);
        if (area(both) > area(rects[i]) + area(rects[j]) - overlap(rects[i], rects[j])) continue;
        rects[i] = both;
        rects[j] = rects[--count];
        joined = true;
      }
  }
  return count;
}

void begin_present() {
  batching = true;
  batch_count = 0;
  batch_whole = false;
}

void end_present() {
  batching = false;
  if (!screen) return;
  if (batch_whole) {
    batch_whole = false;
    update_screen();
    last_stats = PresentStats{1, long(SCREEN_WIDTH) * SCREEN_HEIGHT};
    return;
  }
  screen_lock();   // the pixels are compared, so they must be there
  int kept = 0;
  for (int k = 0; k < batch_count; k++)
    if (take_shown(batch[k], true)) batch[kept++] = batch[k];
  screen_unlock();
  kept = merge_rects(batch, kept);
  last_stats = PresentStats{kept, 0};
  for (int k = 0; k < kept; k++) last_stats.pixels += area(batch[k]);
  put_in_window(batch, kept);
  batch_count = 0;
}

PresentStats last_present() { return last_stats; }

void update_screen() {
  if (!screen) return;
  if (draw_watch) draw_watch(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
  if (batching) {
    batch_whole = true;
    return;
  }
  const SDL_Rect all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  screen_lock();
  take_shown(all, false);
  screen_unlock();
  put_in_window(&all, 1);
}

void update_rect(int x, int y, int w, int h) {
  SDL_Rect r;
  if (!screen || !clip(x, y, w, h, &r)) return;
  if (draw_watch) draw_watch(r.x, r.y, r.w, r.h, false);
  if (batching) {
    if (batch_count < PRESENT_MAX)
      batch[batch_count++] = r;
    else
      batch_whole = true;
    return;
  }
  screen_lock();
  take_shown(r, false);
  screen_unlock();
  put_in_window(&r, 1);
}

void update_tile(int x, int y) { update_rect(x, y, TILE_SIZE, TILE_SIZE); }
