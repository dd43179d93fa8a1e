// SPDX-License-Identifier: GPL-2.0-or-later
// The level pack a game plays (a part of the Game, shell/game.h); opened
// and closed by shell/level_pack.h.
#pragma once
#include "base/paths.h"

constexpr int PACK_NAME_MAX = 32;

struct PackState {
  char playing[PACK_NAME_MAX + 1];   // the pack's name; empty: the shipped levels
  char shipped_store[PATH_SIZE];     // the store in use before it, taken back when it closes
};
