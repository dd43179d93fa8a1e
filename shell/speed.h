// SPDX-License-Identifier: GPL-2.0-or-later
// The game speed: how fast the frame clock runs. Every frame is still one
// tick of the rules, so a run plays, records and replays the same at any
// speed; only the time between frames changes.
#pragma once
#include <cstdint>

constexpr int SPEED_STEPS = 6;
constexpr int SPEED_PERCENTS[SPEED_STEPS] = {50, 60, 70, 80, 100, 125};
constexpr int NORMAL_SPEED = 100;
constexpr uint32_t NORMAL_FRAME_US = 20000;   // one tick every 20 ms
static_assert(SPEED_PERCENTS[SPEED_STEPS - 2] == NORMAL_SPEED, "one step faster than normal");

// Percent of normal; the configuration's "speed" (written to burkrc only when
// it is not normal, so older files and the default file read as before).
extern int game_speed;

bool is_speed_step(int percent);
// The step after percent, back to the slowest after the fastest.
int next_speed(int percent);
// Sets game_speed (ignored unless a step) and the clock's period with it.
void set_game_speed(int percent);
uint32_t frame_period_us(int percent);

// The frame clock: a tick falls due every period; after a stall it starts
// afresh rather than catching up (at most one tick is pending anyway).
struct FrameClock {
  bool started;
  uint32_t last_ms;
  uint64_t now_us;
  uint64_t due_us;
};
// Advances the clock to now_ms (a wrapping millisecond count); true when a
// tick fell due.
bool frame_clock_tick(FrameClock& clock, uint32_t now_ms, uint32_t period_us);
// Milliseconds from now_ms until the next tick falls due (0 when it has).
uint32_t frame_clock_wait_ms(const FrameClock& clock, uint32_t now_ms);
// The period the clock uses now.
uint32_t current_frame_period_us();
