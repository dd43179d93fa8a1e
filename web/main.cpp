// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's entry: the same game, its user directory kept in IndexedDB,
// one frame step per animation frame instead of a sleeping loop.
#include "base/safe_files.h"
#include "editors/editors.h"
#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "play/hero.h"
#include "play/scoring.h"
#include "editors/level_editor.h"
#include "play/field.h"
#include "shell/level_file.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/mode_table.h"
#include "shell/movie.h"
#include "shell/run_start.h"
#include "view/draw.h"
#include "shell/modes.h"
#include "shell/notice.h"
#include "shell/speed.h"
#include "shell/solver_hint.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FrameClock frame_clock;   // the desktop's clock, at the chosen game speed
bool sound_started;
bool manual_ticks;    // the test page gives the ticks one by one
int frames_run;
int loop_calls;

// Frame cost as the page reports it: every animation frame's work.
struct FrameStats {
  double total_ms, worst_ms;
  int count;
  int game_frames;   // the calls that ran a frame of the game
};
FrameStats stats;

// Only the tab holding the page's save lock writes IndexedDB (the page
// decides, Module.saveFiles); another tab plays and says it saves nothing.
void save_user_files() {
  EM_ASM(if (Module.saveFiles) Module.saveFiles(););
}

// --- Damaged files, set aside before the game reads them -----------------------------

// The first free name of path.damaged, path.damaged-2 and on, in kept.
bool aside_name(const char* path, char* kept, size_t kept_size) {
  for (int n = 1; n < 100; ++n) {
    if (n == 1)
      snprintf(kept, kept_size, "%s.damaged", path);
    else
      snprintf(kept, kept_size, "%s.damaged-%d", path, n);
    struct stat st;
    if (stat(kept, &st) != 0) return true;
  }
  return false;
}

// path moved out of the game's way, kept under that name.
bool set_aside(const char* path, char* kept, size_t kept_size) {
  return aside_name(path, kept, kept_size) && rename(path, kept) == 0;
}

void tell_set_aside(const char* path, const char* kept, const char* why) {
  EM_ASM({
    if (Module.onSetAside) Module.onSetAside(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2));
  }, path, kept, why);
}

// A store that check_store finds damaged would leave every level empty:
// it goes aside and the first start's copy of the shipped store takes its
// place. True when one went.
bool set_damaged_store_aside(const char* path) {
  struct stat st;
  char why[160];
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || check_store(path, why, sizeof why) == 0) return false;
  char kept[PATH_SIZE];
  if (!set_aside(path, kept, sizeof kept)) return false;
  tell_set_aside(path, kept, why);
  return true;
}

// A configuration with lines the game had to replace is kept as it was,
// and the repaired one written in its place.
void set_repaired_config_aside() {
  if (config_repair_count() == 0) return;
  char path[PATH_SIZE], kept[PATH_SIZE];
  config_path(path, sizeof path);
  if (!aside_name(path, kept, sizeof kept) || copy_file(path, kept) != 0) return;
  write_config(path);
  char why[64];
  snprintf(why, sizeof why, "%d line%s replaced by the default", config_repair_count(),
           config_repair_count() == 1 ? "" : "s");
  tell_set_aside(path, kept, why);
}

// The compiler's SDL hands the mixer a buffer that still holds the last
// block; SDL proper gives silence first.
void audio_callback(void* userdata, Uint8* stream, int length) {
  memset(stream, 128, size_t(length));
  mix_channels(userdata, stream, length);
}

// Browsers let sound start only after the player touched the page.
void start_sound_on_first_key() {
  if (sound_started || pressed_count() == 0) return;
  sound_started = true;
  sound_enabled = sound_init() == 0;
  if (sound_enabled)
    EM_ASM({ if (SDL.audio) SDL.audio.callback = $0; }, reinterpret_cast<intptr_t>(&audio_callback));
}

// The page stays: the loop stops, the sound goes off at once (the desktop's
// close waits for the effects, and a page may not sleep).
void stop_game() {
  emscripten_cancel_main_loop();
  stop_all_effects();
  if (sound_enabled) SDL_CloseAudio();
  save_user_files();
  EM_ASM(if (Module.onGameEnd) Module.onGameEnd(););
}

bool focus_paused;   // the page lost the keyboard and paused the game

// One key press a frame reaches the game: presses that come faster (the
// page is still starting, or a frame is slow) wait in the browser SDL's
// queue for the frames after, instead of landing in one frame where only
// the first would count. Shift, Ctrl, Alt and Meta go through at once (they
// are held with the key they change). Keys sent by the page's controls are
// SDL events too (numbers: the event's address).
bool is_modifier(int symbol) {
  return symbol == SDLK_LSHIFT || symbol == SDLK_RSHIFT || symbol == SDLK_LCTRL || symbol == SDLK_RCTRL ||
         symbol == SDLK_LALT || symbol == SDLK_RALT || symbol == SDLK_LMETA || symbol == SDLK_RMETA;
}

void hold_later_presses() {
  int presses = 0;
  for (int i = 0; i < pressed_count(); ++i)
    if (!is_modifier(pressed_key(i))) presses++;
  EM_ASM({
    var queue = (Module.keyBacklog || []).concat(SDL.events);
    var presses = $0;
    var modifier = /^(16|17|18|91|92|93|224)$/;
    for (var i = 0; i < queue.length; i++) {
      var e = queue[i];
      var down = typeof e === 'number' ? HEAP32[e >> 2] === 0x300 : e.type === 'keydown' && !modifier.test(String(e.keyCode));
      if (down && ++presses > 1) break;
    }
    Module.keyBacklog = queue.slice(i);
    SDL.events = queue.slice(0, i);
  }, presses);
}

// A key other than the pause keys ends the page's pause; it does nothing
// else (those toggle the pause as always).
void resume_on_key() {
  if (!focus_paused) return;
  if (!paused) {
    focus_paused = false;
    return;
  }
  for (int i = 0; i < pressed_count(); ++i) {
    int k = pressed_key(i);
    if (k != SDLK_p && k != SDLK_PAUSE) {
      paused = focus_paused = false;
      clear_presses();
      EM_ASM(if (Module.onResumed) Module.onResumed(););
      return;
    }
  }
}

void web_frame() {
  double start = emscripten_get_now();
  loop_calls++;
  // Ticks at the desktop's pace, at most one waiting: no catching up.
  if (frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us()) && !manual_ticks) add_tick();
  EM_ASM(if (Module.pollGamepads) Module.pollGamepads(););
  hold_later_presses();
  FramePoll got = frame_poll();
  resume_on_key();
  start_sound_on_first_key();
  bool ended = got == FramePoll::QUIT;
  if (got == FramePoll::READY) {
    frames_run++;
    stats.game_frames++;
    ended = frame_run();
    frame_begin();   // the next frame waits from here, as the desktop's does
  }
  if (take_file_writes()) save_user_files();
  double spent = emscripten_get_now() - start;
  stats.total_ms += spent;
  if (spent > stats.worst_ms) stats.worst_ms = spent;
  stats.count++;
  if (ended) stop_game();
}

// --- The screen on the canvas ----------------------------------------------------------
// The compiler's SDL turns the whole 8-bit screen into canvas pixels at
// every unlock; here only the rectangles the game presents are turned, as
// SDL proper does on the desktop.

constexpr int CANVAS_MAX = 640 * 480;
uint32_t screen_colours[256];        // RGBA as the canvas stores it
uint32_t canvas_pixels[CANVAS_MAX];

// Only the video surface is on the page; the game draws into its own
// 8-bit picture and puts that into the window through the desktop's code.
void present(SDL_Surface* s, int x, int y, int w, int h) {
  if (!s || s != SDL_GetVideoSurface() || !s->pixels || s->w * s->h > CANVAS_MAX) return;
  if (w == 0 && h == 0) {
    x = y = 0;
    w = s->w;
    h = s->h;
  }
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > s->w - w || y > s->h - h) return;
  const int bytes = s->format ? s->format->BytesPerPixel : 1;
  for (int row = y; row < y + h; ++row) {
    const uint8_t* from = static_cast<const uint8_t*>(s->pixels) + row * s->pitch + x * bytes;
    uint32_t* to = canvas_pixels + row * s->w + x;
    if (bytes == 4)
      memcpy(to, from, size_t(w) * 4);   // the compiler's SDL maps colours as the canvas stores them
    else
      for (int i = 0; i < w; ++i) to[i] = screen_colours[from[i]];
  }
  EM_ASM({
    var image = Module.screenImage;
    if (!image || image.data.length === 0 || image.width !== $1 || image.height !== $2)   // new, or memory moved
      image = Module.screenImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
    Module.canvas.getContext('2d').putImageData(image, 0, 0, $3, $4, $5, $6);
  }, canvas_pixels, s->w, s->h, x, y, w, h);
}

// --- What the compiler's SDL 1.2 lacks: WAV files, their conversion, mixing --------

constexpr long WAV_MAX_BYTES = 16 << 20;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// SDL_RWops over a FILE the game opened; type tells whether closing it
// closes the file too.
constexpr Uint32 RW_FILE = 0x42524b31;
constexpr Uint32 RW_FILE_CLOSED_WITH = 0x42524b32;

int close_file_rw(SDL_RWops* rw) {
  if (rw->type == RW_FILE_CLOSED_WITH) fclose(static_cast<FILE*>(rw->hidden.unknown.data1));
  free(rw);
  return 0;
}

// The rest of an open file, or null; the caller frees it.
uint8_t* read_whole(FILE* f, long* size) {
  uint8_t* bytes = nullptr;
  if (fseek(f, 0, SEEK_END) == 0) {
    long n = ftell(f);
    if (n > 0 && n <= WAV_MAX_BYTES && fseek(f, 0, SEEK_SET) == 0) {
      bytes = static_cast<uint8_t*>(malloc(size_t(n)));
      if (bytes && fread(bytes, 1, size_t(n), f) != size_t(n)) {
        free(bytes);
        bytes = nullptr;
      }
      *size = n;
    }
  }
  return bytes;
}

int bytes_per_sample(SDL_AudioFormat format) { return format == AUDIO_S16LSB ? 2 : 1; }

// One sample of a frame as 8-bit unsigned, the channels averaged.
Uint8 frame_u8(const Uint8* frame, SDL_AudioFormat format, int channels) {
  int sum = 0;
  for (int c = 0; c < channels; ++c) {
    if (format == AUDIO_S16LSB)
      sum += int16_t(le16(frame + 2 * c)) / 256 + 128;
    else if (format == AUDIO_S8)
      sum += int8_t(frame[c]) + 128;
    else
      sum += frame[c];
  }
  return Uint8(sum / channels);
}

}  // namespace

extern "C" {

// Files opened by the game itself, read through their FILE.
SDL_RWops* SDL_RWFromFP(void* fp, SDL_bool autoclose) {
  if (!fp) return nullptr;
  SDL_RWops* rw = static_cast<SDL_RWops*>(calloc(1, sizeof(SDL_RWops)));
  if (!rw) return nullptr;
  rw->type = autoclose ? RW_FILE_CLOSED_WITH : RW_FILE;
  rw->hidden.unknown.data1 = fp;
  rw->close = close_file_rw;
  return rw;
}

// No window icon in a page: the picture is passed over.
SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc) {
  if (src && freesrc && src->close) src->close(src);
  return nullptr;
}

// PCM WAV files of 8 or 16 bits, as the game's effects are.
SDL_AudioSpec* SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf,
                              Uint32* audio_len) {
  FILE* f = src && (src->type == RW_FILE || src->type == RW_FILE_CLOSED_WITH)
                ? static_cast<FILE*>(src->hidden.unknown.data1)
                : nullptr;
  long size = 0;
  uint8_t* file = f ? read_whole(f, &size) : nullptr;
  if (src && freesrc && src->close) src->close(src);
  if (!file) {
    SDL_SetError("cannot read the sound");
    return nullptr;
  }
  SDL_AudioSpec* result = nullptr;
  if (size >= 12 && memcmp(file, "RIFF", 4) == 0 && memcmp(file + 8, "WAVE", 4) == 0) {
    int channels = 0, bits = 0, rate = 0;
    for (long at = 12; at + 8 <= size;) {
      uint32_t length = le32(file + at + 4);
      if (length > uint32_t(size - at - 8)) break;
      const uint8_t* body = file + at + 8;
      if (memcmp(file + at, "fmt ", 4) == 0 && length >= 16 && le16(body) == 1) {
        channels = le16(body + 2);
        rate = int(le32(body + 4));
        bits = le16(body + 14);
      } else if (memcmp(file + at, "data", 4) == 0 && channels > 0 && channels <= 2 && rate > 0 &&
                 (bits == 8 || bits == 16)) {
        *audio_buf = static_cast<Uint8*>(malloc(length ? length : 1));
        if (!*audio_buf) break;
        memcpy(*audio_buf, body, length);
        *audio_len = length;
        memset(spec, 0, sizeof *spec);
        spec->freq = rate;
        spec->format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        spec->channels = Uint8(channels);
        result = spec;
        break;
      }
      at += 8 + long(length) + (length & 1);
    }
  }
  free(file);
  if (!result) SDL_SetError("not a PCM WAV file");
  return result;
}

void SDL_FreeWAV(Uint8* audio_buf) { free(audio_buf); }

// Whatever the game asks for, the effects are converted to the rate the
// browser's device really runs at (it takes nothing below 22050 Hz).
int SDL_BuildAudioCVT(SDL_AudioCVT* cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
                      SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate) {
  (void)dst_channels;
  memset(cvt, 0, sizeof *cvt);
  int device_rate = EM_ASM_INT({ return SDL.audio ? SDL.audio.freq : 0; });
  if (device_rate > 0) dst_rate = device_rate;
  cvt->src_format = src_format;
  cvt->dst_format = dst_format;
  cvt->filter_index = src_channels ? src_channels : 1;   // the source's channels, for the converter
  cvt->rate_incr = src_rate > 0 ? double(dst_rate) / src_rate : 1.0;
  cvt->len_mult = int(cvt->rate_incr) + 1;
  cvt->len_ratio = cvt->rate_incr / (bytes_per_sample(src_format) * cvt->filter_index);
  cvt->needed = !(src_format == AUDIO_U8 && cvt->filter_index == 1 && src_rate == dst_rate);
  return cvt->needed;
}

int SDL_ConvertAudio(SDL_AudioCVT* cvt) {
  cvt->len_cvt = cvt->len;
  if (!cvt->needed) return 0;
  int frame_bytes = bytes_per_sample(cvt->src_format) * cvt->filter_index;
  int frames = cvt->len / frame_bytes;
  int out_frames = int(frames * cvt->rate_incr);
  if (out_frames > cvt->len * cvt->len_mult) out_frames = cvt->len * cvt->len_mult;
  Uint8* source = static_cast<Uint8*>(malloc(size_t(cvt->len ? cvt->len : 1)));
  if (!source) {
    cvt->len_cvt = 0;
    return -1;
  }
  memcpy(source, cvt->buf, size_t(cvt->len));
  for (int i = 0; i < out_frames; ++i) {
    int from = int(i / cvt->rate_incr);
    if (from >= frames) from = frames - 1;
    cvt->buf[i] = frame_u8(source + from * frame_bytes, cvt->src_format, cvt->filter_index);
  }
  free(source);
  cvt->len_cvt = out_frames;
  return 0;
}

// 8-bit unsigned mixing as SDL does it: add around the middle, clip.
void SDL_MixAudio(Uint8* dst, const Uint8* src, Uint32 len, int volume) {
  for (Uint32 i = 0; i < len; ++i) {
    int sample = (int(src[i]) - 128) * volume / SDL_MIX_MAXVOLUME;
    int mixed = int(dst[i]) + sample;
    dst[i] = Uint8(mixed < 0 ? 0 : mixed > 255 ? 255 : mixed);
  }
}

// The screen's pixels stay where they are: nothing to lock.
int SDL_LockSurface(SDL_Surface*) { return 0; }
void SDL_UnlockSurface(SDL_Surface*) {}

// Fills the surface's own pixels (the compiler's SDL would paint its canvas
// and look for a palette it was never given).
int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color) {
  if (!dst || !dst->pixels) return -1;
  int x = 0, y = 0, w = dst->w, h = dst->h;
  if (rect) {
    x = rect->x < 0 ? 0 : rect->x;
    y = rect->y < 0 ? 0 : rect->y;
    w = (rect->x + rect->w > dst->w ? dst->w : rect->x + rect->w) - x;
    h = (rect->y + rect->h > dst->h ? dst->h : rect->y + rect->h) - y;
  }
  if (w <= 0 || h <= 0) return 0;
  const int bytes = dst->format ? dst->format->BytesPerPixel : 1;
  for (int row = y; row < y + h; ++row) {
    uint8_t* p = static_cast<uint8_t*>(dst->pixels) + row * dst->pitch + x * bytes;
    if (bytes == 4)
      for (int i = 0; i < w; ++i) memcpy(p + 4 * i, &color, 4);
    else
      memset(p, int(color & 0xFF), size_t(w) * size_t(bytes));
  }
  present(dst, x, y, w, h);
  return 0;
}

void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  present(screen, x, y, int(w), int(h));
}

void SDL_UpdateRects(SDL_Surface* screen, int numrects, SDL_Rect* rects) {
  for (int i = 0; i < numrects; ++i) present(screen, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
}

// One palette for the game's picture and the window (they are given the
// same); a new one shows at once on the whole window, as on the desktop.
int SDL_SetColors(SDL_Surface* surface, const SDL_Color* colors, int firstcolor, int ncolors) {
  if (!colors || firstcolor < 0 || ncolors < 0 || firstcolor > 256 - ncolors) return 0;
  for (int i = 0; i < ncolors; ++i) {
    const SDL_Color& c = colors[i];
    screen_colours[firstcolor + i] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
  }
  present(surface, 0, 0, 0, 0);
  return 1;
}

void SDL_Error(SDL_errorcode code) { SDL_SetError(code == SDL_ENOMEM ? "Out of memory" : "SDL error"); }

// The page's loop makes the ticks; no timer is ever started here.
int SDL_SetTimer(Uint32, SDL_OldTimerCallback) { return 0; }


// The page lost the keyboard (blur, hidden tab): every key let go, the
// browser SDL's memory of them too, and the game paused.
EMSCRIPTEN_KEEPALIVE void burk_focus_lost() {
  release_keys();
  EM_ASM({
    if (SDL.keyboardState) HEAPU8.fill(0, SDL.keyboardState, SDL.keyboardState + 0x10000);
    SDL.keyboardMap = {};
    SDL.modState = 0;
    // What was still waiting is dropped but for key releases.
    var keep = function(e) {
      if (typeof e === "number") _free(e);
      return typeof e !== "number" && e.type === "keyup";
    };
    SDL.events = SDL.events.filter(keep);
    Module.keyBacklog = [];
  });
  if (!paused) {
    paused = true;
    focus_paused = true;
  }
}

// Words from the page under the field (a save refused), for a while.
EMSCRIPTEN_KEEPALIVE void burk_notice(const char* text) {
  if (text) notice_show(text, 2 * NOTICE_FRAMES);
}

// A key from the page's own controls (touch, gamepad start), as the keyboard
// sends it: 0 to 5 the bound up, down, left, right, dig left, dig right;
// 6 Space, 7 Escape, 8 F1, 9 k, 10 p, 11 Return, 12 F4.
EMSCRIPTEN_KEEPALIVE int burk_control_key(int control, int down) {
  const int keys[] = {up_key, down_key, left_key, right_key, dig_left_key, dig_right_key,
                      SDLK_SPACE, SDLK_ESCAPE, SDLK_F1, SDLK_k, SDLK_p, SDLK_RETURN, SDLK_F4};
  if (control < 0 || control >= int(sizeof keys / sizeof keys[0])) return 0;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = static_cast<SDLKey>(keys[control]);
  return SDL_PushEvent(&event) == 0 ? 1 : 0;
}

// --- Levels shared by a link ------------------------------------------------------------

LevelFile shared_level;
char level_text[LEVEL_FILE_TEXT_MAX];

// The first level from 201 on (the player's own) with no layout stored.
int free_level() {
  uint8_t packed[PACKED_LEVEL_SIZE];
  for (int level = 201; level <= LEVEL_COUNT; ++level)
    if (read_record(layout_record(level), packed, PACKED_LEVEL_SIZE) <= 0) return level;
  return LEVEL_COUNT;
}

// A level file's words, "Name: hint", into the editor's name and hint.
void take_words(const char* words) {
  const char* colon = strstr(words, ": ");
  size_t name_length = colon ? size_t(colon - words) : strlen(words);
  if (name_length > LEVEL_NAME_MAX) name_length = LEVEL_NAME_MAX;
  memcpy(level_editor.name, words, name_length);
  level_editor.name[name_length] = 0;
  snprintf(level_editor.hint, sizeof level_editor.hint, "%s", colon ? colon + 2 : "");
}

// #play=: the level opens in the level editor as a free level of the
// player's, unsaved, and its test play starts (Escape goes back to the
// editor, where W keeps it). 0 when the text is no level; the page is told why.
EMSCRIPTEN_KEEPALIVE int burk_open_level(const char* text) {
  char error[120];
  int line = text ? parse_level_file(text, &shared_level, error, sizeof error) : 1;
  if (line != 0) {
    EM_ASM({ if (Module.onLinkRefused) Module.onLinkRefused('line ' + $0 + ': ' + UTF8ToString($1)); }, line, error);
    return 0;
  }
  stop_all_effects();
  change_mode(Mode::LEVEL_EDITOR, free_level());
  unpack_level(shared_level.layout, game_run.field.map);
  take_words(shared_level.words);
  level_editor.level_modified = true;
  level_editor_draw_screen();
  level_editor.field_redraw_count = 2;
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_t;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
  return 1;
}

// #run=: a level file with its best run, demonstrated as the built-in
// level (whose runs are never stored) once the run proves to escape on
// its layout; the demonstrations go on from level 1 after it.
EMSCRIPTEN_KEEPALIVE int burk_show_run(const char* text) {
  char error[120];
  int line = text ? parse_level_file(text, &shared_level, error, sizeof error) : 1;
  if (line == 0 && shared_level.movie_length == 0) snprintf(error, sizeof error, "it holds no run");
  else if (line == 0 && !movie_escapes(0, shared_level.layout, shared_level.movie, shared_level.movie_length, error,
                                       sizeof error))
    line = -1;
  if (line != 0 || shared_level.movie_length == 0) {
    EM_ASM({ if (Module.onLinkRefused) Module.onLinkRefused(UTF8ToString($0)); }, error);
    return 0;
  }
  change_mode(Mode::DEMO, 0);
  end_run();
  erase_sprites(game_run);
  set_layout(game_run.field, shared_level.layout);
  memcpy(movie.movie_buffer, shared_level.movie, size_t(shared_level.movie_length));
  game_run.active = true;
  game_run.in_control = false;
  begin_game_run_on_movie(shared_level.movie_length);
  show_run_start();
  return 1;
}

// A level pack the player picked on the page, written by the page to a file
// of the page's own memory: opened as -p opens one on the desktop (its copy,
// with the player's runs, in burk/packs/, which the browser keeps), its
// first level played. 0 when it cannot be opened; the page is told why.
EMSCRIPTEN_KEEPALIVE int burk_open_pack(const char* path) {
  char why[PATH_SIZE + 200] = "no file";
  if (!path || open_pack(path, why, sizeof why) != 0) {
    EM_ASM({ if (Module.onPackRefused) Module.onPackRefused(UTF8ToString($0)); }, why);
    return 0;
  }
  stop_all_effects();
  change_mode(Mode::PLAY, 1);
  return 1;
}

// The level in the level editor as a level file (name, hint and layout),
// for the page's "copy a link"; null elsewhere.
EMSCRIPTEN_KEEPALIVE const char* burk_level_text() {
  if (mode_now() != Mode::LEVEL_EDITOR) return nullptr;   // a test play changes the field
  LevelFile file{};
  pack_level(game_run.field.map, file.layout);
  if (level_editor.name[0])
    snprintf(file.words, sizeof file.words, "%s: %s", level_editor.name, level_editor.hint);
  return format_level_file(file, level_text, sizeof level_text) > 0 ? level_text : nullptr;
}

// 0: animation frames, 1: their total milliseconds, 2: the longest, 4: the
// game frames among them; 3 starts over.
EMSCRIPTEN_KEEPALIVE double burk_frame_stats(int which) {
  if (which == 0) return stats.count;
  if (which == 4) return stats.game_frames;
  if (which == 1) return stats.total_ms;
  if (which == 2) return stats.worst_ms;
  if (which == 3) stats = FrameStats{};
  return 0;
}

// For the browser test: the game's state, and ticks given one at a time.
EMSCRIPTEN_KEEPALIVE int burk_probe(int which) {
  switch (which) {
    case 0: return game_run.level;
    case 1: return mode_now() == Mode::MENU ? 1 : mode_now() == Mode::DEMO ? 2 : mode_now() == Mode::PLAY ? 3 : 0;
    case 2: return modal_screen ? (modal_reads_input ? 2 : 1) : 0;   // 2: asks for keys
    case 3: return game_run.scoring.game_ticks;
    case 4: return frames_run;
    case 5: return game_run.hero_state.escaped;
    case 6: return sound_enabled;
    case 7: return loop_calls;
    case 8: return pointer_x;
    case 9: return pointer_y;
    case 10: return game_run.hero_state.hero.x;
    case 11: return paused ? 1 : 0;
    case 12: return hint_thinking() ? 1 : hint_showing() ? 2 : 0;   // the hint: searching, showing its way
    case 13: return hint_used() ? 1 : 0;
    case 14: return mode_now() == Mode::LEVEL_EDITOR ? 1 : mode_now() == Mode::LEVEL_TEST ? 2 : 0;
    default: return -1;
  }
}

// The 8-bit screen and its colours as the canvas should show them.
EMSCRIPTEN_KEEPALIVE const void* burk_screen_pixels() { return screen ? screen->pixels : nullptr; }
EMSCRIPTEN_KEEPALIVE int burk_screen_pitch() { return screen ? screen->pitch : 0; }
EMSCRIPTEN_KEEPALIVE const uint32_t* burk_screen_colours() { return screen_colours; }

EMSCRIPTEN_KEEPALIVE void burk_manual_ticks(int on) { manual_ticks = on != 0; }
EMSCRIPTEN_KEEPALIVE void burk_tick() { add_tick(); }

// Runs once the user directory has been read back from IndexedDB and the
// files the page's link asked for are in place; the page's link gives the
// options after -wq (Module.gameOptions, at most OPTIONS_MAX short words).
EMSCRIPTEN_KEEPALIVE void burk_start() {
  if (chdir("/game") != 0) return;
  constexpr int OPTIONS_MAX = 6;
  constexpr int OPTION_SIZE = 32;
  static char words[OPTIONS_MAX + 2][OPTION_SIZE] = {"burrowkin", "-wq"};
  char* argv[OPTIONS_MAX + 3] = {words[0], words[1]};
  int argc = 2;
  for (int i = 0; i < OPTIONS_MAX; ++i) {
    char* word = words[argc];
    int got = EM_ASM_INT({
      var options = Module.gameOptions || [];
      if ($0 >= options.length) return 0;
      stringToUTF8(String(options[$0]), $1, $2);
      return 1;
    }, i, word, OPTION_SIZE);
    if (!got) break;
    argv[argc++] = word;
  }
  argv[argc] = nullptr;
  // An 8-bit screen locked with a copy of the canvas cannot be palettised.
  EM_ASM(SDL.defaults.copyOnLock = false;);
  register_editors();
  bool store_aside = set_damaged_store_aside("burk/levels.bkl");
  if (set_damaged_store_aside("burk/masters.bkl")) store_aside = true;
  if (start_up(argc, argv) >= 0) {
    // What the game said on standard error names the file at fault.
    EM_ASM(if (Module.onGameFailed) Module.onGameFailed(Module.lastError || 'see the browser console'););
    return;
  }
  set_repaired_config_aside();
  if (store_aside) notice_show("DAMAGED LEVEL STORE SET ASIDE", 4 * NOTICE_FRAMES);
  take_file_writes();
  save_user_files();   // a first start set the directory up
  frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us());
  frame_begin();
  emscripten_set_main_loop(web_frame, 0, 0);
  EM_ASM(if (Module.onGameStart) Module.onGameStart(););
}

}  // extern "C"

int main() {
  EM_ASM(
    if (!FS.analyzePath('/game').exists) FS.mkdir('/game');
    if (!FS.analyzePath('/game/burk').exists) FS.mkdir('/game/burk');
    FS.mount(IDBFS, {}, '/game/burk');
    FS.syncfs(true, function(error) {
      if (error) console.warn('Burrowkin could not read its saved files:', error);
      // Files the link needs (the masters for #stuck), fetched meanwhile.
      Promise.resolve(Module.gameFiles).then(function(files) {
        for (var name in files || {}) FS.writeFile(name, files[name]);
        Module._burk_start();
      }, function(why) {
        if (Module.onGameFailed) Module.onGameFailed(String(why));
      });
    });
  );
  return 0;
}
