// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point: everything lives in the libraries so tests can drive it; the
// program is where the editors meet the shell, and where its game is made.
#include "editors/editors.h"
#include "shell/game.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  register_editors();
  Game game{};   // the program's one game, passed down from here
  return burrowkin_main(game, argc, argv);
}
