// SPDX-License-Identifier: GPL-2.0-or-later
// One run: everything a level being played holds, as one value. Two runs
// share nothing writable, so they may step side by side in two threads.
#pragma once
#include "play/actor.h"
#include "play/enemies.h"
#include "play/events.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/tick.h"

#include <cstdint>

constexpr int SPRITE_SLOTS = 16;
constexpr int32_t SPRITE_VISIBLE = 0x80;
constexpr int32_t SPRITE_DRAWN = 0x01;

// The run hands out sprite slots to its actors, holes and the flashing
// object; the slot number decides which picture ends up on top.
struct Sprite {
  int32_t flags;
  int32_t x;
  int32_t y;
  int32_t tile;
};

struct SpriteState {
  Sprite sprite[SPRITE_SLOTS];
};

struct Run {
  FieldState field;
  HeroState hero_state;
  EnemyState enemies;
  HoleState holes;
  ScoreState scoring;
  SpriteState sprites;
  TickState tick_state;
  TickEvents events;   // what the current tick did, for the caller
  int32_t level;     // the level played (0: the built-in one)
  bool active;       // a run is in progress
  bool in_control;   // a player's run (false: a demonstration)
};

void clear_sprites(Run& run);
int alloc_sprite(Run& run);           // slot, or NO_SPRITE when all are busy
void hide_sprite(Run& run, int slot);
