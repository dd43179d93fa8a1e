// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, command line, frame loop and the orderly ways out of the program.
#pragma once
#include "base/fatal.h"
#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "shell/game_run.h"
#include <SDL/SDL.h>
#include <cstdint>

using GameMode = void (*)();

constexpr int CONFIG_NAME_MAX = 255;   // characters of config_file_name
constexpr int PLAYER_NAME_LEN = 16;

// --- Program-wide state owned by start-up ---------------------------------
extern char config_file_name[CONFIG_NAME_MAX + 1];
extern const char* levels_file_name;   // "levels.bkl", or "masters.bkl" with -s
extern int start_level;
// The pack given with -p (--pack), played instead of the shipped levels; empty without.
extern char pack_option[1024];
extern char player_name[PLAYER_NAME_LEN + 1];   // the extra byte is always 0
extern GameMode current_mode;
extern bool timer_running;
extern uint8_t frame_counter;
extern int pointer_x, pointer_y, pointer_buttons, pointer_clicks;

// Milliseconds slept per wait step of frame_step while the frame clock is
// not running (tests push their own ticks and set 0).
extern int frame_wait_ms;

// Parses the command line. Returns -1 to go on, otherwise the exit status
// after printing help, version or the level message. A -c name longer than
// CONFIG_NAME_MAX is refused with a message and status 1. Safe to call more
// than once in a process.
int parse_options(int argc, char** argv);

// The whole program, as main() runs it.
int burrowkin_main(int argc, char** argv);

// Start-up steps 1 to 15 (everything before the timer starts). Returns -1
// to go on, or the status main() should return with (help and version give 0).
int start_up(int argc, char** argv);

// Start-up step 10: the name from "USER" (first 16 characters) or
// "anonymous", then the player-name file over it.
void choose_player_name();

// A modal screen (the tally, name entry, key remapping, the wait for an
// effect to end) takes the place of the game's frames: its step runs once a
// frame until it closes itself and goes on with what follows it.
extern GameMode modal_screen;
extern bool modal_reads_input;   // false: the keys stay queued for what follows
extern bool window_closing;      // set while a screen's step sees a close request
extern bool quit_requested;      // a screen's Alt+x: the frame loop ends
void open_modal(GameMode step, bool reads_input);
void close_modal();

// One frame in three parts, so a host that cannot sleep (the browser) can
// call it piecewise: frame_begin once, frame_poll until READY, frame_run.
enum class FramePoll { WAIT, READY, QUIT };
void frame_begin();
FramePoll frame_poll();
bool frame_run();   // true: the program ends
// The desktop's frame: the three parts with sleeps between the polls.
bool frame_step();
void start_frame_timer();
void stop_frame_timer();
void exit_handler();
// The display could not start or lost its window: says why and ends the
// program (no memory 50, no SDL 1, no video mode 5).
[[noreturn]] void end_on_display_failure(DisplayStatus status);
void free_resources();
