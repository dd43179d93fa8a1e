// SPDX-License-Identifier: GPL-2.0-or-later
// The window: SDL start, the mode, the scale and presenting the canvas.
#include "media/window.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/safe_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t video_flags = SDL_FULLSCREEN;
int window_scale_option;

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
int desktop_width, desktop_height;   // 0 when the driver does not say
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
    window_colours[i] = SDL_MapRGB(window->format, canvas_colours()[i].r, canvas_colours()[i].g, canvas_colours()[i].b);
}

// Sets the window's mode: full screen at the desktop's own size, or a
// window at the chosen scale. Never another display mode, except the
// 640 x 480 one where the desktop's size is not known or too small.
SDL_Surface* open_window(bool full) {
  WindowScale chosen = choose_window_scale(desktop_width, desktop_height, window_scale_option, full);
  int n = chosen.scale, w, h;
  if (chosen.refused)
    fprintf(stderr, "burrowkin: scale %d does not fit the %dx%d desktop; using scale %d\n", window_scale_option,
            desktop_width, desktop_height, n);
  if (full) {
    w = desktop_width > 0 && fitting_scale(desktop_width, desktop_height) ? desktop_width : SCREEN_WIDTH;
    h = desktop_width > 0 && fitting_scale(desktop_width, desktop_height) ? desktop_height : SCREEN_HEIGHT;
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
  if (window->format->BitsPerPixel == 8) SDL_SetColors(window, const_cast<SDL_Color*>(canvas_colours()), 0, 256);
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


const char* display_status_text(DisplayStatus status) {
  switch (status) {
    case DisplayStatus::OK: return "ok";
    case DisplayStatus::NO_MEMORY: return "No memory";
    case DisplayStatus::NO_SDL: return "Couldn't initialize SDL";
    case DisplayStatus::MODE_KEPT: return "Couldn't set that display mode; the last one is kept";
    case DisplayStatus::NO_MODE: return "Couldn't set display mode";
  }
  return "unknown display failure";
}

// The colours of a window that is not 8-bit follow the palette by drawing anew.
static void palette_changed() {
  if (!window) return;
  if (window->format->BitsPerPixel == 8) {
    SDL_SetColors(window, const_cast<SDL_Color*>(canvas_colours()), 0, 256);
  } else {
    map_window_colours();
    if (!batching) update_screen();
    else batch_whole = true;
  }
}

DisplayStatus display_init(void (*at_exit)()) {
  reset_screen_palette();
  if (!alloc_display_buffers()) return DisplayStatus::NO_MEMORY;
  if (!shown) shown = static_cast<uint8_t*>(malloc(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT));
  if (!shown) return DisplayStatus::NO_MEMORY;
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) return DisplayStatus::NO_SDL;
  if (at_exit) atexit(at_exit);
  set_window_icon();
  SDL_WM_SetCaption("SdlBurrowkin", "SdlBurrowkin");
  // Before the first mode is set this is the desktop.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  desktop_width = info ? info->current_w : 0;
  desktop_height = info ? info->current_h : 0;
  native_bpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 8;
  if (canvas_open() != CanvasStatus::OK) return DisplayStatus::NO_MEMORY;
  set_palette_watch(palette_changed);
  if (!open_window(video_flags & SDL_FULLSCREEN)) return DisplayStatus::NO_MODE;
  SDL_ShowCursor(SDL_DISABLE);
  return DisplayStatus::OK;
}

void display_close() {
  canvas_close();
  window = nullptr;   // SDL_Quit takes it
  free(shown);
  shown = nullptr;
}

DisplayStatus toggle_full_screen() {
  if (!window) return DisplayStatus::NO_MODE;
  bool full = !window_full;
  if (!open_window(full) && !open_window(!full)) {
    window = nullptr;
    return DisplayStatus::NO_MODE;
  }
  SDL_ShowCursor(SDL_DISABLE);
  update_screen();
  return window_full == full ? DisplayStatus::OK : DisplayStatus::MODE_KEPT;
}

DisplayStatus display_set_scale(int n) {
  if (!window || n < 0 || n > MAX_SCALE) return DisplayStatus::MODE_KEPT;
  int before = window_scale_option;
  window_scale_option = n;
  if (!open_window(window_full)) {
    window_scale_option = before;
    if (!open_window(window_full)) {
      window = nullptr;
      return DisplayStatus::NO_MODE;
    }
    return DisplayStatus::MODE_KEPT;
  }
  SDL_ShowCursor(SDL_DISABLE);
  update_screen();
  return DisplayStatus::OK;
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

// --- Updates --------------------------------------------------------------------

namespace {

// Copies the area's pixels into `shown`; with `only_changed`, reports
// whether any of them differed (and copies nothing when none did).
bool take_shown(const SDL_Rect& r, bool only_changed) {
  int pitch = 0;
  const uint8_t* pixel_base = canvas_pixels(&pitch);
  if (!shown || !pixel_base) return true;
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
  int pitch = 0;
  const uint8_t* pixel_base = canvas_pixels(&pitch);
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
  watch_present(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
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
  watch_present(r.x, r.y, r.w, r.h);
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
