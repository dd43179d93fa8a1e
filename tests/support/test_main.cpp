// SPDX-License-Identifier: GPL-2.0-or-later
// main() of every test program: no display and no sound device are needed,
// and nothing a test runs may find an installed copy of the game's data: the
// only data directory is the ./data of the test's own working directory. The
// modes and the editors are registered as the game registers them.
#include "editors/editors.h"
#include "shell/modes.h"

#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  register_game_modes();
  register_editors();
  setenv("BURK_TEST_DATA_DIR", "", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
