// SPDX-License-Identifier: GPL-2.0-or-later
// The recording's last pair, as a movie grows by one acted tick.
#include "play/movie_tail.h"

bool record_tail(MovieTail& t, int action) {
  int c = t.cursor;
  if (c < MOVIE_HEADER || c + 1 >= MOVIE_CAPACITY) return false;
  uint8_t a = uint8_t(action);
  if (t.count == 0) {
    t.count = 1;
    t.action = a;
  } else if (t.action == a && t.count < 255) {
    t.count++;
  } else if (c + 3 < MOVIE_CAPACITY) {
    t.cursor = c + 2;
    t.count = 1;
    t.action = a;
  } else {
    return false;   // the buffer is full
  }
  return true;
}
