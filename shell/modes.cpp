// SPDX-License-Identifier: GPL-2.0-or-later
// Game modes: menu, demo and play, entering and leaving runs, take-over.
#include "shell/modes.h"

#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "view/draw.h"
#include "base/safe_files.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/chooser.h"
#include "shell/keys_help.h"
#include "shell/level_store.h"
#include "shell/menu.h"
#include "shell/mode_table.h"
#include "shell/run_start.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "shell/solver_hint.h"
#include "shell/speed.h"
#include "shell/frame_loop.h"
#include "shell/tally.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstring>

int start_level = 1;

namespace {

constexpr int PROBE_BYTES = 20;   // enough to tell whether a movie is stored


bool has_movie(Game& game, int level) {
  uint8_t probe[PROBE_BYTES];
  return read_record(game.store, movie_record(level), probe, PROBE_BYTES) > 0;
}

bool previous_level_key() {
  return key_pressed(SDLK_F7) || key_pressed(SDLK_KP_MINUS) || key_pressed(SDLK_MINUS);
}

bool next_level_key() {
  return key_pressed(SDLK_F8) || key_pressed(SDLK_KP_PLUS) || key_pressed(SDLK_EQUALS);
}

// Ticks of a movie that moved the hero: the pairs without a command before
// the first move are played while the run still waits.
int movie_steps(const uint8_t* data, int length) {
  int pair = MOVIE_HEADER;
  while (pair + 1 < length && data[pair + 1] == 0) pair += 2;
  return movie_ticks(data, length) - movie_ticks(data, pair);
}

bool movement_key(int key) {
  return key == up_key || key == down_key || key == left_key || key == right_key || key == dig_left_key ||
         key == dig_right_key;
}

void hide_pointer() {
  if (screen) SDL_ShowCursor(SDL_DISABLE);
}


// Shared by demo and play: a fresh run of the level now in the LevelMap.
void start_run(Game& game) {
  erase_sprites(game.run);
  begin_game_run(game);
  show_run_start(game);
}

void restore_layout(Game& game) { memcpy(game.run.field.map, game.run.field.stored_layout, sizeof game.run.field.map); }

// Both editors are entered from a run or the menu, which end_run leaves.
void to_animator(Game& game) { request_mode(game, Mode::ANIMATOR); }
void to_level_editor(Game& game) { request_mode(game, Mode::LEVEL_EDITOR); }

// The victory and death effects are heard to their end before the game goes
// on; frames keep coming meanwhile, the keys wait in the queue.
void (*after_effect)(Game& game);
Uint32 effect_started;

void effect_wait_screen(Game& game) {
  if (!effects_done(effect_started)) return;
  close_modal(game);
  after_effect(game);
}

void play_then(Game& game, int effect, void (*next)(Game& game)) {
  play_effect(effect);
  if (!sound_enabled) {
    next(game);
    return;
  }
  after_effect = next;
  effect_started = SDL_GetTicks();
  open_modal(game, effect_wait_screen, false);
}

void next_demonstration(Game& game) { request_mode(game, Mode::DEMO, game.run.level + 1); }

// A missing start level plays on border cells only.
void play_start_level(Game& game) { request_mode(game, Mode::PLAY, start_level); }

// A player's run begins on the level now set, read anew from the store.
void begin_play(Game& game) {
  load_level(game, game.run.level);
  enter_play_mode(game);
}

// The chooser, from the menu, the demonstration or play: the level chosen is
// played or demonstrated; nothing chosen goes back where it came from.
Mode chooser_from;

void after_chooser(Game& game, Chosen how, int level) {
  clear_screen();   // the chooser's lines above the field too
  if (how == Chosen::PLAY) {
    request_mode(game, Mode::PLAY, level);
  } else if (how == Chosen::DEMONSTRATE) {
    request_mode(game, Mode::DEMO, level);
  } else if (chooser_from == Mode::MENU) {
    show_menu(game);
  } else {
    request_mode(game, chooser_from);
  }
}

void chooser_over_menu(Game& game) { open_chooser(game, game.run.level, after_chooser); }

// A run ends first: the chooser is the menu's screen.
void open_level_chooser(Game& game) {
  chooser_from = mode_now(game);
  if (chooser_from == Mode::MENU)
    chooser_over_menu(game);
  else
    request_mode(game, Mode::MENU, SAME_LEVEL, chooser_over_menu);
}

bool chooser_key() { return key_pressed(SDLK_F9); }


}  // namespace

void enter_demo_mode(Game& game) {
  game.run.active = true;
  game.run.in_control = false;
  if (load_level(game, game.run.level) != LevelLoad::OK) {
    game.run.level = 0;
  } else if (game.run.level != 0 && !has_movie(game, game.run.level)) {
    game.run.level = 0;
  }
  load_level(game, game.run.level);
  start_run(game);
  hide_pointer();
}

void enter_play_mode(Game& game) {
  game.run.active = true;
  game.run.in_control = true;
  start_run(game);
  hide_pointer();
}

void end_run(Game& game) {
  hint_reset(game);
  notice_cancel(game);
  stop_all_effects();
  release_sprites(game.run);
  game.run.active = false;
  restore_layout(game);
}

void restart_run(Game& game) {
  clear_indicators();
  release_sprites(game.run);
  restore_layout(game);
  begin_game_run(game);
  draw_field(game.run);
  update_sprites(game.run);
  save_under_sprites(game.run);
  draw_sprites(game.run);
  update_screen();
  notice_level(game);
}

int first_unsolved_level(Game& game) {
  int level = 1;
  while (level <= LEVEL_COUNT && has_movie(game, level)) ++level;
  return level_loadable(game, level) ? level : 1;
}

void take_over(Game& game) {
  uint8_t* buffer = game.movie.movie_buffer;
  int cursor = game.movie.movie_cursor;
  if (cursor < MOVIE_HEADER || cursor > MOVIE_CAPACITY - 2) return;
  if (buffer[cursor] == 0 && cursor + 2 <= MOVIE_CAPACITY - 2) cursor += 2;
  int left = buffer[cursor];   // ticks of this pair still to be played

  // Playback counted the pairs down; the stored movie gives them back.
  int length = read_record(game.store, movie_record(game.run.level), buffer, MOVIE_CAPACITY);
  if (length < MOVIE_HEADER) return;   // the store changed under us: keep demonstrating
  // Playback ends at the last whole pair; a damaged record's odd byte after
  // it was never played and must not shift the recording off its pairs.
  const int whole = length - (length - MOVIE_HEADER) % 2;

  if (cursor >= whole) {
    // The movie had run out and the hero has stood still since; those ticks
    // are recorded too, or the stored run would not replay the same.
    cursor = whole < MOVIE_CAPACITY - 3 ? whole : MOVIE_CAPACITY - 3;
    int idle = game.run.scoring.game_ticks - movie_steps(buffer, whole);
    while (idle > 0 && cursor + 3 < MOVIE_CAPACITY) {
      int n = idle < 255 ? idle : 255;
      buffer[cursor] = static_cast<uint8_t>(n);
      buffer[cursor + 1] = 0;
      cursor += 2;
      idle -= n;
    }
  } else {
    buffer[cursor] = static_cast<uint8_t>(buffer[cursor] - left);
    if (buffer[cursor] != 0 && cursor + 2 <= MOVIE_CAPACITY - 2) cursor += 2;
  }
  buffer[cursor] = 0;
  buffer[cursor + 1] = 0;
  game.movie.movie_cursor = cursor;
  game.movie.movie_length = 0;   // recording from here on

  game.run.tick_state.awaiting_first_move = 1;
  game.run.in_control = true;
  take_mode(game, Mode::PLAY);
  notice_show(game, "YOU HAVE CONTROL NOW", NOTICE_FRAMES);
}

void menu_mode(Game& game) {
  if (key_pressed(SDLK_F1) || key_pressed(SDLK_SPACE)) {
    request_mode(game, Mode::PLAY, first_unsolved_level(game));
  } else if (key_pressed(SDLK_F4)) {
    play_start_level(game);
  } else if (key_pressed(SDLK_ESCAPE)) {
    request_mode(game, Mode::DEMO);
  } else if (key_pressed(SDLK_F2)) {
    to_animator(game);
  } else if (key_pressed(SDLK_F5)) {
    enter_player_name(game, [](Game& g) {
      const FileStatus status = save_player_name();
      show_menu(g);
      if (status == FileStatus::OK) return;
      char path[PATH_SIZE];
      if (!build_path(path, sizeof path, PLAYER_NAME_FILE, 0)) snprintf(path, sizeof path, "%s", PLAYER_NAME_FILE);
      menu_not_saved("PLAYER NAME NOT SAVED:", path, status);
    });
  } else if (key_pressed(SDLK_F10)) {
    remap_keys(game, show_menu);
  } else if (keys_help_key_pressed()) {
    show_keys_help(game, show_menu);
  } else if (chooser_key()) {
    open_level_chooser(game);
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor(game);
  } else if (key_pressed(SDLK_F6)) {
    // The next speed, kept at once, as the remapped keys are.
    set_game_speed(next_speed(game_speed));
    char path[PATH_SIZE];
    config_path(path, sizeof path);
    FileStatus status = FileStatus::OK;
    bool written = write_config(path, &status);
    show_menu(game);
    if (!written) menu_not_saved("SPEED NOT SAVED:", path, status);
  }
  if (key_pressed(SDLK_f) && screen && toggle_full_screen() == DisplayStatus::NO_MODE) {
    // No window left: the program's top ends it, saying why.
    game.display_lost = DisplayStatus::NO_MODE;
    game.quit_requested = true;
  }
}

// The keys page from a run: the run ends, the keys page shows, the menu after it.
static void keys_page_over_menu(Game& game) { show_keys_help(game, show_menu); }

void demo_mode(Game& game) {
  if (key_pressed(SDLK_F12) && game.run.level != 0) {
    take_over(game);
  } else if (key_pressed(SDLK_ESCAPE)) {
    request_mode(game, Mode::PLAY, game.run.level);
  } else if (key_pressed(SDLK_SPACE)) {
    request_mode(game, Mode::MENU, SAME_LEVEL, show_menu);
  } else if (key_pressed(SDLK_F1)) {
    request_mode(game, Mode::PLAY, first_unsolved_level(game));
  } else if (key_pressed(SDLK_F2)) {
    to_animator(game);
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor(game);
  } else if (key_pressed(SDLK_F4)) {
    play_start_level(game);
  } else if (keys_help_key_pressed()) {
    request_mode(game, Mode::MENU, SAME_LEVEL, keys_page_over_menu);
  } else if (chooser_key()) {
    open_level_chooser(game);
  } else if (game.run.level > 0 && previous_level_key()) {
    stop_all_effects();
    request_mode(game, Mode::DEMO, game.run.level - 1);
  } else if (game.run.hero_state.escaped || next_level_key()) {
    stop_all_effects();
    if (game.run.hero_state.escaped)
      play_then(game, EFFECT_VICTORY, next_demonstration);
    else
      next_demonstration(game);
  }
}

void play_mode(Game& game) {
  hint_step(game);
  if (key_pressed(SDLK_q) || key_pressed(SDLK_ESCAPE)) {
    request_mode(game, Mode::DEMO);
  } else if (key_pressed(SDLK_F2)) {
    to_animator(game);
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor(game);
  } else if (key_pressed(SDLK_F1)) {
    request_mode(game, Mode::PLAY, first_unsolved_level(game));
  } else if (key_pressed(SDLK_F4)) {
    play_start_level(game);
  } else if (chooser_key()) {
    open_level_chooser(game);
  } else if (game.run.level > 0 && previous_level_key()) {
    stop_all_effects();
    advance_level(game, game.run.hero_state.escaped != 0, -1);
  } else if (game.run.hero_state.escaped || next_level_key()) {
    stop_all_effects();
    if (game.run.hero_state.escaped)
      play_then(game, EFFECT_VICTORY, [](Game& g) { advance_level(g, true, +1); });
    else
      advance_level(game, false, +1);
  } else if (game.run.hero_state.caught || key_pressed(SDLK_k) || key_pressed(SDLK_LSHIFT)) {
    stop_all_effects();
    if (game.run.hero_state.caught)
      play_then(game, EFFECT_DEATH, restart_run);
    else
      restart_run(game);
  } else if (key_pressed(SDLK_h) && !movement_key(SDLK_h)) {
    hint_request(game);
  } else if (key_pressed(SDLK_TAB)) {
    notice_level(game);
  }
}

void register_game_modes() {
  // The menu has no enter: whoever goes to it draws it (the request's then),
  // after the run has ended.
  register_mode(Mode::MENU, ModeEntry{nullptr, menu_mode, end_run, nullptr, nullptr, nullptr, nullptr});
  register_mode(Mode::DEMO, ModeEntry{enter_demo_mode, demo_mode, end_run, nullptr, nullptr, nullptr, nullptr});
  register_mode(Mode::PLAY, ModeEntry{begin_play, play_mode, end_run, nullptr, nullptr, nullptr, nullptr});
}
