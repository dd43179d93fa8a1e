// SPDX-License-Identifier: GPL-2.0-or-later
// The game context: everything one game is made of, in one value. The
// program makes one (program/main.cpp, web/main.cpp) and passes it down as
// Game&; a test, the tool or a benchmark makes its own, so two games step in
// one process side by side without touching each other. The storing's
// scratch is each thread's own (thread_local), but the level names are
// still the program's, shared by every game.
// Only data: the modules that work on a game take it as a parameter.
#pragma once
#include "media/window.h"
#include "play/run.h"
#include "shell/hint_state.h"
#include "shell/level_store.h"
#include "shell/mode.h"
#include "shell/movie.h"
#include "shell/notice_state.h"
#include "shell/pack_state.h"
#include "shell/replay_result.h"

struct Game {
  // The run the game shows: the one the frame loop steps, draws and records.
  // Level 1 until the command line says otherwise.
  Run run = {{}, {}, {}, {}, {}, {}, {}, {}, 1, false, false};
  Mode mode = Mode::NONE;   // what the frames do (shell/mode_table.h)
  ModeRequest request{};    // a change of mode asked for, carried out at the frame's end
  ModalScreen modal{};      // a screen standing in for the mode's frames
  bool window_closing = false;   // set while a screen's step sees a close request
  bool quit_requested = false;   // a screen's Alt+x: the frame loop ends
  // The window lost in a frame: the program ends with its failure, once
  // the frame loop is out (end_on_display_failure).
  DisplayStatus display_lost = DisplayStatus::OK;
  uint8_t frame_counter = 0;     // frames (a modal screen's do not count): a player's run takes its phase from it
  MovieState movie{};   // the movie being played back or recorded
  LevelStore store{};   // the store in use: its layouts, movies and names
  PackState pack{};     // the level pack played from it, if any
  NoticeState notice{};   // the words under the field that come and go
  HintState hint;       // a hint asked for: its search, the way found, the run to give back
  // The store opened once for a headless demonstration (game_open_store).
  StoreReader reader{};
  bool reader_open = false;
  ReplayProgress progress{};
};
