// SPDX-License-Identifier: GPL-2.0-or-later
// Sprite slots of a run.
#include "play/run.h"

void clear_sprites(Run& run) {
  for (Sprite& s : run.sprites.sprite) s = Sprite{};
}

int alloc_sprite(Run& run) {
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    Sprite& s = run.sprites.sprite[k];
    // A hidden sprite still on the screen is not free until it is erased.
    if ((s.flags & (SPRITE_VISIBLE | SPRITE_DRAWN)) == 0) {
      s = Sprite{SPRITE_VISIBLE, 0, 0, 0};
      return k;
    }
  }
  return NO_SPRITE;
}

void hide_sprite(Run& run, int slot) {
  if (slot < 0 || slot >= SPRITE_SLOTS) return;
  run.sprites.sprite[slot].flags &= ~SPRITE_VISIBLE;
}
