// SPDX-License-Identifier: GPL-2.0-or-later
// Screen captures.
#include "shell/capture.h"

#include "media/canvas.h"
#include "media/ilbm_write.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

static_assert(SCREEN_WIDTH <= ILBM_MAX_WIDTH, "a capture fits the writer");

void screen_row_source(int y, uint8_t* out) {
  const uint8_t* row = screen_row(y);
  if (row)
    memcpy(out, row, SCREEN_WIDTH);
  else
    memset(out, 0, SCREEN_WIDTH);
}

IlbmWrite capture_screen(char* written, size_t written_size) {
  char name[32];
  struct stat st;
  IlbmWrite result = IlbmWrite::CANNOT_CREATE;
  if (written && written_size) written[0] = 0;
  // Any existing entry counts as taken, readable or not, a link included;
  // the capture is created exclusively all the same.
  for (int n = 0; n < INT_MAX; ++n) {
    snprintf(name, sizeof name, "cap%03d.lbm", n);
    if (lstat(name, &st) != 0) {
      result = write_new_ilbm(name, SCREEN_WIDTH, SCREEN_HEIGHT, screen_row_source, current_palette);
      if (result == IlbmWrite::TAKEN) continue;   // taken meanwhile: the next number
      if (result == IlbmWrite::OK && written && written_size) snprintf(written, written_size, "%s", name);
      break;
    }
  }
  screen_unlock();
  return result;
}
