// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving the program on a fault it cannot go on from.
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

static void (*fatal_cleanup)() = nullptr;

void set_fatal_cleanup(void (*cleanup)()) { fatal_cleanup = cleanup; }

void fatal_exit(int status) {
  if (fatal_cleanup) fatal_cleanup();
  fflush(nullptr);
  exit(status);
}
