// SPDX-License-Identifier: GPL-2.0-or-later
// The frame loop: a frame's parts, the modal screens' frames, quit requests,
// the pointer and the frame clock.
#pragma once
#include "media/window.h"

#include <cstdint>

struct Game;

extern bool timer_running;
// The pointer in game pixels (kept inside the field) and its buttons: held
// (1 left, 2 right) and clicked this frame.
extern int pointer_x, pointer_y, pointer_buttons, pointer_clicks;
// Milliseconds slept per wait step of frame_step while the frame clock is
// not running (tests push their own ticks and set 0).
extern int frame_wait_ms;

// One frame in three parts, so a host that cannot sleep (the browser) can
// call it piecewise: frame_begin once, frame_poll until READY, frame_run.
enum class FramePoll { WAIT, READY, QUIT };
void frame_begin(Game& game);
FramePoll frame_poll(Game& game);
// Alt+x or closing the window ends the program unless the mode holds it
// (ModeEntry::holds_quit); the frame's keys are then dropped.
bool frame_run(Game& game);   // true: the program ends
// The desktop's frame: the three parts with sleeps between the polls.
bool frame_step(Game& game);
void start_frame_timer();
void stop_frame_timer();
// The display could not start or lost its window: says why and ends the
// program (no memory 50, no SDL 1, no video mode 5).
[[noreturn]] void end_on_display_failure(DisplayStatus status);
