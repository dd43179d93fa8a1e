// SPDX-License-Identifier: GPL-2.0-or-later
// The game speed and the frame clock it sets.
#include "shell/speed.h"

#include <atomic>

// Speed steps become a frame period in microseconds, which callers read and pass to
// frame_clock_tick. The first tick call only starts the caller's FrameClock. A changed period
// applies from the deadline after the pending one.
int game_speed = NORMAL_SPEED;

// The frame clock's period, set with the speed.
static std::atomic<uint32_t> period_us{NORMAL_FRAME_US};

bool is_speed_step(int percent) {
  for (int p : SPEED_PERCENTS)
    if (p == percent) return true;
  return false;
}

int next_speed(int percent) {
  for (int k = 0; k < SPEED_STEPS - 1; ++k)
    if (SPEED_PERCENTS[k] == percent) return SPEED_PERCENTS[k + 1];
  return SPEED_PERCENTS[0];
}

uint32_t frame_period_us(int percent) {
  if (!is_speed_step(percent)) percent = NORMAL_SPEED;
  return NORMAL_FRAME_US * NORMAL_SPEED / uint32_t(percent);
}

void set_game_speed(int percent) {
  if (!is_speed_step(percent)) return;
  game_speed = percent;
  period_us = frame_period_us(percent);
}

uint32_t current_frame_period_us() { return period_us; }

uint32_t frame_clock_wait_ms(const FrameClock& clock, uint32_t now_ms) {
  if (!clock.started) return 0;
  // Unsigned 32-bit subtraction keeps the elapsed time right when the millisecond count wraps.
  uint64_t now_us = clock.now_us + uint64_t(uint32_t(now_ms - clock.last_ms)) * 1000;
  // Rounds up, so 1 us left waits 1 ms instead of waking early.
  return now_us >= clock.due_us ? 0 : uint32_t((clock.due_us - now_us + 999) / 1000);
}

bool frame_clock_tick(FrameClock& clock, uint32_t now_ms, uint32_t period) {
  if (!clock.started) {
    clock = FrameClock{true, now_ms, 0, period};
    return false;
  }
  clock.now_us += uint64_t(uint32_t(now_ms - clock.last_ms)) * 1000;
  clock.last_ms = now_ms;
  if (clock.now_us < clock.due_us) return false;
  clock.due_us += period;
  // After a stall, missed ticks are dropped: due 20000, now 70000, period 20000 gives 90000, not
  // 40000.
  if (clock.due_us <= clock.now_us) clock.due_us = clock.now_us + period;
  return true;
}
