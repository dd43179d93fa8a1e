// SPDX-License-Identifier: GPL-2.0-or-later
// What the picture reader takes from the rest of the game, stubbed: the
// fuzzer reads explicit paths only.
#include "base/paths.h"

bool build_path(char* out, size_t out_size, const char*, int) {
  if (out_size > 0) out[0] = 0;
  return false;
}
