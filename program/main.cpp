// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point: everything lives in the libraries so tests can drive it; the
// program is where the editors meet the shell.
#include "editors/editors.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  register_editors();
  return burrowkin_main(argc, argv);
}
