// SPDX-License-Identifier: GPL-2.0-or-later
// The game's modes, and a change of mode asked for: the values a Game
// holds; the table of what each mode does is shell/mode_table.h.
#pragma once
#include <cstdint>

struct Game;

// LEVEL_TEST: a run on the level being edited, which goes back to the editor.
enum class Mode : uint8_t { NONE, MENU, DEMO, PLAY, ANIMATOR, LEVEL_EDITOR, LEVEL_TEST };
constexpr int MODE_COUNT = 7;

constexpr int SAME_LEVEL = -1;

// How the player asks the program to end: Alt+x / Alt+F4, or closing the window.
enum class QuitBy : uint8_t { KEYS, WINDOW };

// A change of mode and level asked for during a frame, carried out once
// the frame's step is done (then, when given, runs after the new mode's
// enter: the menu's picture, the keys page or the chooser over it).
struct ModeRequest {
  bool pending;
  Mode mode;
  int level;   // SAME_LEVEL: the run's level stays
  void (*then)(Game& game);
};

// A modal screen (the tally, name entry, key remapping, the keys page, the
// wait for an effect to end) takes the place of the mode's frames: its step
// runs once a frame until it closes itself and goes on with what follows.
struct ModalScreen {
  void (*step)(Game& game);   // null: none is open
  bool reads_input;           // false: the keys stay queued for what follows
};
