// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, the command line and the orderly ways out of the program.
#pragma once
#include "base/fatal.h"
#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "shell/frame_loop.h"
#include "shell/game_run.h"
#include "shell/mode_table.h"
#include "shell/user_files.h"
#include <SDL/SDL.h>
#include <cstdint>

// Parses the command line. Returns -1 to go on, otherwise the exit status
// after printing help, version or the level message. A -c name longer than
// CONFIG_NAME_MAX is refused with a message and status 1. Safe to call more
// than once in a process.
int parse_options(Game& game, int argc, char** argv);
// The option-driven state (file names, video, sound, level, speed, the
// frame's flags) back at its initial values, so a second start in the same
// process (tests, the tool) begins like the first.
void reset_start_state(Game& game);

// The whole program, as main() runs it.
int burrowkin_main(Game& game, int argc, char** argv);

// Start-up steps 1 to 15 (everything before the timer starts). Returns -1
// to go on, or the status main() should return with (help and version give 0).
int start_up(Game& game, int argc, char** argv);

// Start-up step 10: the name from "USER" (first 16 characters) or
// "anonymous", then the player-name file over it.
void choose_player_name();

void exit_handler();
// The game whose hint searches exit_handler stops (null: none), named while
// it lives: the handler is called without an argument.
void stop_hints_at_exit(Game* game);
void free_resources();
