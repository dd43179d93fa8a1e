// SPDX-License-Identifier: GPL-2.0-or-later
// The game's modes as a table, and the modal screens that stand in for a
// mode's frames. Each mode registers its entry. A change of mode (and of
// the level with it) is asked for (request_mode) and carried out in one
// place, once the frame's step is done (carry_out_request).
#pragma once
#include "shell/mode.h"

#include <cstdint>

struct Game;

struct ModeEntry {
  void (*enter)(Game& game);       // the mode begins; the level is set already
  void (*step)(Game& game);        // every frame, once the picture is presented
  void (*leave)(Game& game);       // before the next mode's enter
  void (*before_tick)(Game& game); // every frame before the game's tick, while it is the mode
  void (*message)(Game& game, const char*);    // words on the mode's own top line; null: the notice says them
  void (*init)(Game& game);        // once at start-up
  // The program is asked to end: true keeps it going (unsaved work is
  // warned about, once); null: the mode never holds it.
  bool (*holds_quit)(Game& game, QuitBy how);
};

void register_mode(Mode mode, const ModeEntry& entry);
const ModeEntry& mode_entry(Mode mode);
Mode mode_now(const Game& game);

// Asks for the mode given, which may be the same one (a run on another
// level), on the level given (unless SAME_LEVEL); then, when given, runs
// after the mode's enter. A later request of the same frame replaces it.
void request_mode(Game& game, Mode to, int level = SAME_LEVEL, void (*then)(Game& game) = nullptr);
// The one place a mode changes: leaves the mode, sets the level, enters the
// mode asked for and runs its then (again while these ask for another).
// The frame calls it once its step is done.
void carry_out_request(Game& game);
// Outside a frame (start-up, the browser page's own entries): the request
// carried out at once.
void change_mode(Game& game, Mode to, int level = SAME_LEVEL);
// Takes the mode without leaving the old one or entering the new: the run
// goes on (a demonstration taken over; tests).
void take_mode(Game& game, Mode to);
void init_modes(Game& game);        // every entry's init
void mode_before_tick(Game& game);  // the mode's before_tick
void mode_step(Game& game);         // the mode's step
bool mode_holds_quit(Game& game, QuitBy how);   // the mode's holds_quit

// The game's modal screen (game.modal, shell/mode.h) is opened and closed
// here.
using ScreenStep = void (*)(Game& game);
void open_modal(Game& game, ScreenStep step, bool reads_input);
void close_modal(Game& game);
