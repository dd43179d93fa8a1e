// SPDX-License-Identifier: GPL-2.0-or-later
// The run-state checksum of the replay tracks.
#include "play/run_hash.h"
#include "play/run.h"

// Reduces a run's state to one checksum for each part and one over those, so a mismatch can be
// narrowed to the part that differs. The values pass through Fnv::add in a fixed order, and
// changing that order or the set of values changes the results. The stored layout, sprites and
// route masks stay out.
const char* const RUN_PART_NAMES[RUN_PARTS] = {"field", "hero", "enemies", "holes", "score", "phase"};

namespace {

// 32-bit FNV-1a over values fed as little-endian 32-bit words.
struct Fnv {
  uint32_t h = 2166136261u;
  void add(int64_t value) {
    // A negative value wraps, so -1 feeds four 0xFF bytes; bits above the low 32 are dropped.
    // Shifting takes the low byte first whatever the machine's byte order.
    uint32_t v = uint32_t(value);
    for (int k = 0; k < 4; k++) {
      h ^= (v >> (8 * k)) & 0xFF;
      h *= 16777619u;
    }
  }
};

void add_actor(Fnv& f, const Actor& a) {
  f.add(a.x);
  f.add(a.y);
  f.add(a.flags);
  f.add(a.grace_dir);
  f.add(a.timer);
  f.add(a.hole);
  f.add(a.facing);
  f.add(a.bit);
  f.add(a.drop_delay);
  f.add(a.anim);
}

}  // namespace

RunHash hash_run(const Run& run) {
  const FieldState& field = run.field;
  const HeroState& hero_state = run.hero_state;
  const EnemyState& enemies = run.enemies;
  const HoleState& holes = run.holes;
  const ScoreState& scoring = run.scoring;
  const TickState& tick_state = run.tick_state;
  Fnv part[RUN_PARTS];

  for (int i = 0; i < MAP_CELLS; i++) {
    part[PART_FIELD].add(field.map[i]);
    part[PART_FIELD].add(field.occupancy[i]);
  }

  add_actor(part[PART_HERO], hero_state.hero);
  part[PART_HERO].add(hero_state.escaped);
  part[PART_HERO].add(hero_state.caught);
  part[PART_HERO].add(hero_state.present);

  part[PART_ENEMIES].add(enemies.enemy_count);
  part[PART_ENEMIES].add(enemies.schedule_index);
  for (int k = 0; k < enemies.enemy_count && k < MAX_ENEMIES; k++) add_actor(part[PART_ENEMIES], enemies.enemy[k]);

  for (const Hole& h : holes.hole) {
    part[PART_HOLES].add(h.timer);
    // A freed slot keeps its old cell, which no longer matters, so 0 is fed instead.
    part[PART_HOLES].add(h.timer ? h.cell : 0);
  }

  Fnv& s = part[PART_SCORE];
  s.add(scoring.score);
  s.add(scoring.time_bonus);
  s.add(scoring.second_ticks);
  s.add(scoring.game_seconds);
  s.add(scoring.game_ticks);
  s.add(scoring.objects_left);
  s.add(scoring.flashing_state);
  s.add(scoring.hidden_state);
  s.add(scoring.penalties);
  s.add(scoring.hidden_brick_count);
  // start_hole leaves old cells beyond the count, so only the live entries are fed.
  for (int k = 0; k < scoring.hidden_brick_count && k < 3; k++) s.add(scoring.hidden_bricks[k]);
  s.add(scoring.flashing.cell);

  part[PART_PHASE].add(tick_state.phase);
  part[PART_PHASE].add(tick_state.awaiting_first_move);

  RunHash out;
  Fnv all;
  for (int p = 0; p < RUN_PARTS; p++) {
    out.part[p] = part[p].h;
    all.add(part[p].h);
  }
  out.all = all.h;
  return out;
}
