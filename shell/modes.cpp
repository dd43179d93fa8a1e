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
#include "shell/editor_hooks.h"
#include "shell/keys_help.h"
#include "shell/level_store.h"
#include "shell/menu.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "shell/solver_hint.h"
#include "shell/speed.h"
#include "shell/startup.h"
#include "shell/tally.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int MAX_LEVEL = LEVEL_COUNT;
constexpr int PROBE_BYTES = 20;   // enough to tell whether a movie is stored


bool has_movie(int level) {
  uint8_t probe[PROBE_BYTES];
  return read_record(movie_record(level), probe, PROBE_BYTES) > 0;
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
void start_run() {
  erase_sprites(game_run);
  begin_game_run();
  show_run_start();
}

void restore_layout() { memcpy(field.map, field.stored_layout, sizeof field.map); }

void to_animator() {
  end_run();
  enter_editor(EDITOR_ANIMATOR);
}

void to_level_editor() {
  end_run();
  enter_editor(EDITOR_LEVELS);
}

// The victory and death effects are heard to their end before the game goes
// on; frames keep coming meanwhile, the keys wait in the queue.
void (*after_effect)();
Uint32 effect_started;

void effect_wait_screen() {
  if (!effects_done(effect_started)) return;
  close_modal();
  after_effect();
}

void play_then(int effect, void (*next)()) {
  play_effect(effect);
  if (!sound_enabled) {
    next();
    return;
  }
  after_effect = next;
  effect_started = SDL_GetTicks();
  open_modal(effect_wait_screen, false);
}

void next_demonstration() {
  end_run();
  current_level += 1;
  enter_demo_mode();
}

void play_start_level() {
  current_mode = play_mode;
  current_level = start_level;
  load_level(current_level);   // a missing level plays on border cells only
  enter_play_mode();
}

// The chooser, from the menu, the demonstration or play: the level chosen is
// played or demonstrated; nothing chosen goes back where it came from.
GameMode chooser_from;

void after_chooser(Chosen how, int level) {
  clear_screen();   // the chooser's lines above the field too
  if (how == Chosen::PLAY) {
    current_level = level;
    current_mode = play_mode;
    load_level(current_level);
    enter_play_mode();
  } else if (how == Chosen::DEMONSTRATE) {
    current_level = level;
    enter_demo_mode();
  } else if (chooser_from == menu_mode) {
    current_mode = menu_mode;
    show_menu();
  } else if (chooser_from == play_mode) {
    current_mode = play_mode;
    load_level(current_level);
    enter_play_mode();
  } else {
    enter_demo_mode();
  }
}

void open_level_chooser() {
  chooser_from = current_mode;
  if (run_active) end_run();
  open_chooser(current_level, after_chooser);
}

bool chooser_key() { return key_pressed(SDLK_F9); }

}  // namespace

void show_run_start() {
  draw_field(game_run);
  status_text(game_run);
  status_refresh(game_run);
  update_sprites(game_run);
  save_under_sprites(game_run);
  draw_sprites(game_run);
  update_screen();
  notice_level();
}

void enter_demo_mode() {
  current_mode = demo_mode;
  run_active = true;
  player_in_control = false;
  if (!load_level(current_level)) {
    current_level = 0;
  } else if (current_level != 0 && !has_movie(current_level)) {
    current_level = 0;
  }
  load_level(current_level);
  start_run();
  hide_pointer();
}

void enter_play_mode() {
  run_active = true;
  player_in_control = true;
  start_run();
  hide_pointer();
}

void end_run() {
  hint_reset();
  notice_cancel();
  stop_all_effects();
  release_sprites(game_run);
  run_active = false;
  restore_layout();
}

void restart_run() {
  clear_indicators();
  release_sprites(game_run);
  restore_layout();
  begin_game_run();
  draw_field(game_run);
  update_sprites(game_run);
  save_under_sprites(game_run);
  draw_sprites(game_run);
  update_screen();
  notice_level();
}

void first_unsolved_level() {
  current_level = 1;
  while (current_level <= MAX_LEVEL && has_movie(current_level)) ++current_level;
  if (!load_level(current_level)) {
    current_level = 1;
    load_level(current_level);
  }
}

void take_over() {
  uint8_t* buffer = movie.movie_buffer;
  int cursor = movie.movie_cursor;
  if (cursor < MOVIE_HEADER || cursor > MOVIE_CAPACITY - 2) return;
  if (buffer[cursor] == 0 && cursor + 2 <= MOVIE_CAPACITY - 2) cursor += 2;
  int left = buffer[cursor];   // ticks of this pair still to be played

  // Playback counted the pairs down; the stored movie gives them back.
  int length = read_record(movie_record(current_level), buffer, MOVIE_CAPACITY);
  if (length < MOVIE_HEADER) return;   // the store changed under us: keep demonstrating
  // Playback ends at the last whole pair; a damaged record's odd byte after
  // it was never played and must not shift the recording off its pairs.
  const int whole = length - (length - MOVIE_HEADER) % 2;

  if (cursor >= whole) {
    // The movie had run out and the hero has stood still since; those ticks
    // are recorded too, or the stored run would not replay the same.
    cursor = whole < MOVIE_CAPACITY - 3 ? whole : MOVIE_CAPACITY - 3;
    int idle = scoring.game_ticks - movie_steps(buffer, whole);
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
  movie.movie_cursor = cursor;
  movie.movie_length = 0;   // recording from here on

  tick_state.awaiting_first_move = 1;
  player_in_control = true;
  current_mode = play_mode;
  notice_show("YOU HAVE CONTROL NOW", NOTICE_FRAMES);
}

void menu_mode() {
  if (key_pressed(SDLK_F1) || key_pressed(SDLK_SPACE)) {
    first_unsolved_level();
    current_mode = play_mode;
    enter_play_mode();
  } else if (key_pressed(SDLK_F4)) {
    play_start_level();
  } else if (key_pressed(SDLK_ESCAPE)) {
    enter_demo_mode();
  } else if (key_pressed(SDLK_F2)) {
    to_animator();
  } else if (key_pressed(SDLK_F5)) {
    enter_player_name([] {
      int status = save_player_name();
      show_menu();
      if (status == FILE_OK) return;
      char path[PATH_SIZE];
      if (!build_path(path, sizeof path, "player.nam", 0)) snprintf(path, sizeof path, "player.nam");
      menu_not_saved("PLAYER NAME NOT SAVED:", path, status);
    });
  } else if (key_pressed(SDLK_F10)) {
    remap_keys(show_menu);
  } else if (keys_help_key_pressed()) {
    show_keys_help(show_menu);
  } else if (chooser_key()) {
    open_level_chooser();
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor();
  } else if (key_pressed(SDLK_F6)) {
    // The next speed, kept at once, as the remapped keys are.
    set_game_speed(next_speed(game_speed));
    char path[PATH_SIZE];
    config_path(path, sizeof path);
    int status = FILE_OK;
    bool written = write_config(path, &status);
    show_menu();
    if (!written) menu_not_saved("SPEED NOT SAVED:", path, status);
  }
  if (key_pressed(SDLK_f) && screen && toggle_full_screen() == DisplayStatus::NO_MODE)
    end_on_display_failure(DisplayStatus::NO_MODE);
}

void demo_mode() {
  if (key_pressed(SDLK_F12) && current_level != 0) {
    take_over();
  } else if (key_pressed(SDLK_ESCAPE)) {
    end_run();
    current_mode = play_mode;
    clear_indicators();
    enter_play_mode();
  } else if (key_pressed(SDLK_SPACE)) {
    end_run();
    show_menu();
    current_mode = menu_mode;
  } else if (key_pressed(SDLK_F1)) {
    end_run();
    current_mode = play_mode;
    first_unsolved_level();
    enter_play_mode();
  } else if (key_pressed(SDLK_F2)) {
    to_animator();
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor();
  } else if (key_pressed(SDLK_F4)) {
    end_run();
    play_start_level();
  } else if (keys_help_key_pressed()) {
    end_run();
    current_mode = menu_mode;
    show_keys_help(show_menu);
  } else if (chooser_key()) {
    open_level_chooser();
  } else if (current_level > 0 && previous_level_key()) {
    stop_all_effects();
    end_run();
    current_level -= 1;
    enter_demo_mode();
  } else if (hero_state.escaped || next_level_key()) {
    stop_all_effects();
    if (hero_state.escaped)
      play_then(EFFECT_VICTORY, next_demonstration);
    else
      next_demonstration();
  }
}

void play_mode() {
  hint_step();
  if (key_pressed(SDLK_q) || key_pressed(SDLK_ESCAPE)) {
    end_run();
    enter_demo_mode();
  } else if (key_pressed(SDLK_F2)) {
    to_animator();
  } else if (key_pressed(SDLK_F3)) {
    to_level_editor();
  } else if (key_pressed(SDLK_F1)) {
    end_run();
    first_unsolved_level();
    enter_play_mode();
  } else if (key_pressed(SDLK_F4)) {
    end_run();
    play_start_level();
  } else if (chooser_key()) {
    open_level_chooser();
  } else if (current_level > 0 && previous_level_key()) {
    stop_all_effects();
    advance_level(hero_state.escaped != 0, -1);
  } else if (hero_state.escaped || next_level_key()) {
    stop_all_effects();
    if (hero_state.escaped)
      play_then(EFFECT_VICTORY, [] { advance_level(true, +1); });
    else
      advance_level(false, +1);
  } else if (hero_state.caught || key_pressed(SDLK_k) || key_pressed(SDLK_LSHIFT)) {
    stop_all_effects();
    if (hero_state.caught)
      play_then(EFFECT_DEATH, restart_run);
    else
      restart_run();
  } else if (key_pressed(SDLK_h) && !movement_key(SDLK_h)) {
    hint_request();
  } else if (key_pressed(SDLK_TAB)) {
    notice_level();
  }
}
