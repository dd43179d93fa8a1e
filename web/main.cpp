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
#include "shell/chooser.h"
#include "shell/game.h"
#include "shell/level_file.h"
#include "shell/level_names.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/frame_loop.h"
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
#include "web/damaged_files.h"

#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The page's one game. The page calls the entry points below (and the
// browser the frame) without an argument to carry it, so it lives here,
// seen by this file alone; each entry passes it down as the desktop's main does.
Game page_game;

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
  sound_enabled = sound_init() == SoundStatus::OPEN;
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

void web_frame(void* context) {
  Game& game = *static_cast<Game*>(context);
  double start = emscripten_get_now();
  loop_calls++;
  // Ticks at the desktop's pace, at most one waiting: no catching up.
  if (frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us()) && !manual_ticks) add_tick();
  EM_ASM(if (Module.pollGamepads) Module.pollGamepads(););
  hold_later_presses();
  FramePoll got = frame_poll(game);
  resume_on_key();
  start_sound_on_first_key();
  bool ended = got == FramePoll::QUIT;
  if (got == FramePoll::READY) {
    frames_run++;
    stats.game_frames++;
    ended = frame_run(game);
    frame_begin(game);   // the next frame waits from here, as the desktop's does
  }
  if (take_file_writes()) save_user_files();
  double spent = emscripten_get_now() - start;
  stats.total_ms += spent;
  if (spent > stats.worst_ms) stats.worst_ms = spent;
  stats.count++;
  if (ended && game.display_lost != DisplayStatus::OK) end_on_display_failure(game.display_lost);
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

}  // namespace

extern "C" {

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

void SDL_UpdateRect(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  present(surface, x, y, int(w), int(h));
}

void SDL_UpdateRects(SDL_Surface* surface, int numrects, SDL_Rect* rects) {
  for (int i = 0; i < numrects; ++i) present(surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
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
char page_words[NOTICE_WIDTH + 1];
EMSCRIPTEN_KEEPALIVE void burk_notice(const char* text) {
  if (!text) return;
  snprintf(page_words, sizeof page_words, "%s", text);
  notice_show(page_game, text, 2 * NOTICE_FRAMES);
}
// The page's words while a notice shows, else "" (the test).
EMSCRIPTEN_KEEPALIVE const char* burk_page_notice() { return notice_frames_left(page_game) > 0 ? page_words : ""; }

// The page read back what another tab stored over burk/: the game reads its
// files again (keys, speed, the player's name, the level names), so what it
// writes next is built on them. The graphics sets' pictures stay as loaded.
EMSCRIPTEN_KEEPALIVE void burk_files_read_back() {
  read_config();
  load_player_name();
  read_level_names();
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
int free_level(const Game& game) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  for (int level = FIRST_OWN_LEVEL; level <= LEVEL_COUNT; ++level)
    if (read_record(game.store, layout_record(level), packed, PACKED_LEVEL_SIZE) <= 0) return level;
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
  Game& game = page_game;
  char error[120];
  int line = 1;
  if (!text || parse_level_file(text, &shared_level, &line, error, sizeof error) != LevelFileStatus::OK) {
    EM_ASM({ if (Module.onLinkRefused) Module.onLinkRefused('line ' + $0 + ': ' + UTF8ToString($1)); }, line, error);
    return 0;
  }
  stop_all_effects();
  change_mode(game, Mode::LEVEL_EDITOR, free_level(game));
  unpack_level(shared_level.layout, game.run.field.map);
  take_words(shared_level.words);
  level_editor.level_modified = true;
  level_editor_draw_screen(game);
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
  Game& game = page_game;
  char error[120];
  int line = 1;
  bool shown = text && parse_level_file(text, &shared_level, &line, error, sizeof error) == LevelFileStatus::OK;
  if (shown && shared_level.movie_length == 0) {
    snprintf(error, sizeof error, "it holds no run");
    shown = false;
  } else if (shown) {
    shown = check_movie_escapes(0, shared_level.layout, shared_level.movie, shared_level.movie_length, error,
                                sizeof error) == LevelFileStatus::OK;
  }
  if (!shown) {
    EM_ASM({ if (Module.onLinkRefused) Module.onLinkRefused(UTF8ToString($0)); }, error);
    return 0;
  }
  change_mode(game, Mode::DEMO, 0);
  end_run(game);
  erase_sprites(game.run);
  set_layout(game.run.field, shared_level.layout);
  memcpy(game.movie.movie_buffer, shared_level.movie, size_t(shared_level.movie_length));
  game.run.active = true;
  game.run.in_control = false;
  begin_game_run_on_movie(game, shared_level.movie_length);
  show_run_start(game);
  return 1;
}

// A level pack the player picked on the page, written by the page to a file
// of the page's own memory: opened as -p opens one on the desktop (its copy,
// with the player's runs, in burk/packs/, which the browser keeps), its
// first level played. 0 when it cannot be opened; the page is told why.
EMSCRIPTEN_KEEPALIVE int burk_open_pack(const char* path) {
  Game& game = page_game;
  char why[PATH_SIZE + 200] = "no file";
  if (!path || open_pack(game, path, why, sizeof why) != PackOpen::OK) {
    EM_ASM({ if (Module.onPackRefused) Module.onPackRefused(UTF8ToString($0)); }, why);
    return 0;
  }
  stop_all_effects();
  change_mode(game, Mode::PLAY, 1);
  return 1;
}

// The level in the level editor as a level file (name, hint and layout),
// for the page's "copy a link"; null elsewhere.
EMSCRIPTEN_KEEPALIVE const char* burk_level_text() {
  Game& game = page_game;
  if (mode_now(game) != Mode::LEVEL_EDITOR) return nullptr;   // a test play changes the field
  LevelFile file{};
  pack_level(game.run.field.map, file.layout);
  if (level_editor.name[0])
    snprintf(file.words, sizeof file.words, "%s: %s", level_editor.name, level_editor.hint);
  size_t length = 0;
  return format_level_file(file, level_text, sizeof level_text, &length) == LevelFileStatus::OK ? level_text
                                                                                                  : nullptr;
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
  Game& game = page_game;
  switch (which) {
    case 0: return game.run.level;
    case 1: return mode_now(game) == Mode::MENU ? 1 : mode_now(game) == Mode::DEMO ? 2 : mode_now(game) == Mode::PLAY ? 3 : 0;
    case 2: return game.modal.step ? (game.modal.reads_input ? 2 : 1) : 0;   // 2: asks for keys
    case 3: return game.run.scoring.game_ticks;
    case 4: return frames_run;
    case 5: return game.run.hero_state.escaped;
    case 6: return sound_enabled;
    case 7: return loop_calls;
    case 8: return pointer_x;
    case 9: return pointer_y;
    case 10: return game.run.hero_state.hero.x;
    case 11: return paused ? 1 : 0;
    case 12: return hint_thinking(game) ? 1 : hint_showing(game) ? 2 : 0;   // the hint: searching, showing its way
    case 13: return hint_used(game) ? 1 : 0;
    case 14: return mode_now(game) == Mode::LEVEL_EDITOR ? 1 : mode_now(game) == Mode::LEVEL_TEST ? 2 : 0;
    case 15: return chooser_open(game) ? chooser_selected() : 0;   // the level selected in the chooser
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
  Game& game = page_game;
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
  if (start_up(game, argc, argv) >= 0) {
    // What the game said on standard error names the file at fault.
    EM_ASM(if (Module.onGameFailed) Module.onGameFailed(Module.lastError || 'see the browser console'););
    return;
  }
  set_repaired_config_aside();
  if (store_aside) notice_show(game, "DAMAGED LEVEL STORE SET ASIDE", 4 * NOTICE_FRAMES);
  take_file_writes();
  save_user_files();   // a first start set the directory up
  frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us());
  frame_begin(game);
  emscripten_set_main_loop_arg(web_frame, &game, 0, 0);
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
