// SPDX-License-Identifier: GPL-2.0-or-later
// One whole frame of the demonstration as the game runs it: frame_step with
// its event pump, game tick, holes, clock, status line, sprites and the
// presentation of the changed squares, under SDL's dummy video driver.
// The figure that matters is median_us: the median time of one frame, to be
// set against the 20 ms a frame may take.
#include "shell/game_run.h"
#include "media/display.h"
#include "media/input.h"
#include "shell/modes.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ftw.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

void push_tick() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

// The game data lies next to the bench directory: build/data.
std::string data_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "data";
  exe[n] = 0;
  std::string path(exe);
  path = path.substr(0, path.rfind('/'));   // build/bench
  path = path.substr(0, path.rfind('/'));   // build
  return path + "/data";
}

char work_dir[] = "/tmp/burk-frame-bench-XXXXXX";

void remove_work_dir() {
  nftw(work_dir, [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

bool start_game(Game& game) {
  static int started = 0;
  if (started) return started > 0;
  started = -1;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!mkdtemp(work_dir) || chdir(work_dir) != 0) return false;
  atexit(remove_work_dir);
  if (symlink(data_dir().c_str(), "data") != 0) return false;
  char name[] = "burrowkin", window[] = "-w", quiet[] = "-q";
  char* argv[] = {name, window, quiet, nullptr};
  if (start_up(game, 3, argv) != -1) return false;
  // frame_step still calls SDL_Delay(0); without this the kernel's default
  // 50 us timer slack on that sleep would be counted as frame work.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  frame_wait_ms = 0;
  for (int k = 0; k < 51; ++k) push_tick();
  if (frame_step(game)) return false;
  started = 1;
  return true;
}

void BM_DemoFrame(benchmark::State& state) {
  Game game{};
  if (!start_game(game)) {
    state.SkipWithError("the game did not start (is the game data built?)");
    return;
  }
  // The window at this scale: the changed squares reach it n times bigger.
  if (display_set_scale(int(state.range(0))) != DisplayStatus::OK) {
    state.SkipWithError("no window at this scale");
    return;
  }
  std::vector<double> frame_us;
  frame_us.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    push_tick();
    bool quit = frame_step(game);
    auto t1 = std::chrono::steady_clock::now();
    if (quit) {
      state.SkipWithError("the game ended");
      return;
    }
    frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(frame_us.begin(), frame_us.end());
  state.counters["median_us"] = frame_us[frame_us.size() / 2];
  state.counters["p99_us"] = frame_us[frame_us.size() * 99 / 100];
  state.counters["demo_mode"] = mode_now(game) == Mode::DEMO;
}
// 10000 frames: more than two passes of the built-in movie, pickups, the
// end of messages and the restart after the exit included.
// Arg: the window's scale.
BENCHMARK(BM_DemoFrame)->Arg(1)->Arg(2)->Arg(3)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
