// SPDX-License-Identifier: GPL-2.0-or-later
// The modes' table and the modal screens.
#include "shell/mode_table.h"

#include "media/input.h"

#include "shell/game_run.h"

// Keeps one entry of hooks for each mode and calls those of the current mode. A change of mode is
// stored in game.request and carried out later as leave, level, enter and then, in that order. A
// modal screen is kept in the game beside the mode, together with the flag that gives it the keys.
static_assert(int(Mode::LEVEL_TEST) + 1 == MODE_COUNT, "one entry for each mode");

// Static, so a mode that was never registered has null hooks, which are skipped.
static ModeEntry entries[MODE_COUNT];


static void call_hook(void (*hook)(Game&), Game& game) {
  if (hook) hook(game);
}

void register_mode(Mode mode, const ModeEntry& entry) { entries[int(mode)] = entry; }

const ModeEntry& mode_entry(Mode mode) { return entries[int(mode)]; }

Mode mode_now(const Game& game) { return game.mode; }

void request_mode(Game& game, Mode to, int level, void (*then)(Game& game)) {
  game.request = ModeRequest{true, to, level, then};
}

void carry_out_request(Game& game) {
  while (game.request.pending) {
    // Copied and cleared before the hooks run: a hook may ask for another change, which the loop
    // then carries out.
    const ModeRequest r = game.request;
    game.request.pending = false;
    call_hook(entries[int(game.mode)].leave, game);
    game.mode = r.mode;
    if (r.level != SAME_LEVEL) game.run.level = r.level;
    call_hook(entries[int(r.mode)].enter, game);
    call_hook(r.then, game);
  }
}

void change_mode(Game& game, Mode to, int level) {
  request_mode(game, to, level);
  carry_out_request(game);
}

void take_mode(Game& game, Mode to) { game.mode = to; }

void init_modes(Game& game) {
  for (const ModeEntry& e : entries) call_hook(e.init, game);
}

void mode_before_tick(Game& game) {
  call_hook(entries[int(game.mode)].before_tick, game);
}

void mode_step(Game& game) {
  call_hook(entries[int(game.mode)].step, game);
}

bool mode_holds_quit(Game& game, QuitBy how) {
  const ModeEntry& e = entries[int(game.mode)];
  // Without a hook the answer is false, so the mode does not hold the program.
  return e.holds_quit && e.holds_quit(game, how);
}

void open_modal(Game& game, ScreenStep step, bool reads_input) {
  game.modal = ModalScreen{step, reads_input};
  screen_takes_keys = reads_input;   // while a modal screen reads keys, the pause key is its
}

void close_modal(Game& game) {
  game.modal = ModalScreen{nullptr, false};
  screen_takes_keys = false;
}
