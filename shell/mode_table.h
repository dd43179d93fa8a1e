// SPDX-License-Identifier: GPL-2.0-or-later
// The game's modes as a table, and the modal screens that stand in for a
// mode's frames. Each mode registers its entry; a change of mode (and of
// the level with it) is made by change_mode alone.
#pragma once
#include <cstdint>

struct Game;

// LEVEL_TEST: a run on the level being edited, which goes back to the editor.
enum class Mode : uint8_t { NONE, MENU, DEMO, PLAY, ANIMATOR, LEVEL_EDITOR, LEVEL_TEST };
constexpr int MODE_COUNT = 7;

struct ModeEntry {
  void (*enter)(Game& game);       // the mode begins; the level is set already
  void (*step)(Game& game);        // every frame, once the picture is presented
  void (*leave)(Game& game);       // before the next mode's enter
  void (*before_tick)(Game& game); // every frame before the game's tick, while it is the mode
  void (*message)(Game& game, const char*);    // words on the mode's own top line; null: the notice says them
  void (*init)(Game& game);        // once at start-up
};

void register_mode(Mode mode, const ModeEntry& entry);
const ModeEntry& mode_entry(Mode mode);
Mode mode_now();

constexpr int SAME_LEVEL = -1;
// Leaves the mode now, sets the level (unless SAME_LEVEL) and enters the
// mode given, which may be the same one (a run on another level).
void change_mode(Game& game, Mode to, int level = SAME_LEVEL);
// Takes the mode without leaving the old one or entering the new: the run
// goes on (a demonstration taken over; tests).
void take_mode(Mode to);
void init_modes(Game& game);        // every entry's init
void mode_before_tick(Game& game);  // the mode's before_tick
void mode_step(Game& game);         // the mode's step

// A modal screen (the tally, name entry, key remapping, the keys page, the
// wait for an effect to end) takes the place of the mode's frames: its step
// runs once a frame until it closes itself and goes on with what follows.
using ScreenStep = void (*)(Game& game);
extern ScreenStep modal_screen;
extern bool modal_reads_input;   // false: the keys stay queued for what follows
extern bool window_closing;      // set while a screen's step sees a close request
extern bool quit_requested;      // a screen's Alt+x: the frame loop ends
void open_modal(ScreenStep step, bool reads_input);
void close_modal();
