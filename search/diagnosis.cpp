// SPDX-License-Identifier: GPL-2.0-or-later
// Where the hero can ever get: a check of the level before the search that
// finds objects and an exit no run can reach.
//
// It must never call a reachable cell unreachable, so it grants the hero
// more than the rules do: any brick may have been dug (he may enter it) or
// not (it carries him), and wherever an enemy could be, an enemy's head may
// carry him. Only the walls (solid blocks, the border) and the lack of a
// ladder to climb stop him. An object an enemy could reach is never called
// unreachable: the enemy may carry it off, and killing an enemy that
// carries an object counts it as taken.
#include "search/parts.h"

#include <cstdio>
#include <memory>

namespace {

enum Kind : uint8_t { K_WALL, K_BRICK, K_TRAP, K_LADDER, K_BAR, K_OPEN };

void kinds_of(const Run& run, bool revealed, Kind* k) {
  const FieldState& field = run.field;
  for (int c = 0; c < MAP_CELLS; c++) {
    int code = field.map[c];
    if (revealed && field.stored_layout[c] == CELL_ESCAPE_LADDER) code = CELL_LADDER;
    switch (code) {
      case CELL_SOLID:
      case CELL_BORDER: k[c] = K_WALL; break;
      case CELL_BRICK:
      case CELL_HIDDEN_ENEMY:
      case CELL_OPEN_HOLE: k[c] = K_BRICK; break;
      case CELL_TRAP: k[c] = K_TRAP; break;
      case CELL_LADDER: k[c] = K_LADDER; break;
      case CELL_BAR: k[c] = K_BAR; break;
      default: k[c] = in_set(PASSABLE_CODES, code) ? K_OPEN : K_WALL; break;
    }
    if (!visible(c)) k[c] = K_WALL;
  }
  // A hole being dug reads as solid in the map: it is a brick that may open.
  for (const Hole& o : run.holes.hole)
    if (o.timer != 0 && o.cell >= 0 && o.cell < MAP_CELLS && visible(o.cell)) k[o.cell] = K_BRICK;
}

bool firm(Kind k) { return k == K_WALL || k == K_BRICK || k == K_LADDER; }

struct Reach {
  Kind kind[MAP_CELLS];
  const bool* heads = nullptr;   // where an enemy may be (null: none)
  bool seen[MAP_CELLS] = {};
  int queue[MAP_CELLS];
  int head = 0, tail = 0;

  bool holds(int c) const { return kind[c] == K_LADDER || kind[c] == K_BAR || firm(kind[c + MAP_COLUMNS]); }
  bool carried(int c) const {
    int below = c + MAP_COLUMNS;
    return holds(c) || firm(kind[below]) || (heads && heads[below]);
  }
  void visit(int c) {
    if (c < 0 || c >= MAP_CELLS || seen[c] || kind[c] == K_WALL) return;
    seen[c] = true;
    queue[tail++] = c;
  }
  void run() {
    while (head < tail) {
      int c = queue[head++];
      visit(c + MAP_COLUMNS);
      if (!carried(c)) continue;
      visit(c - 1);
      visit(c + 1);
      if (kind[c] == K_LADDER || kind[c + MAP_COLUMNS] == K_LADDER) visit(c - MAP_COLUMNS);
    }
  }
};

void field_place(int cell, int* column, int* row) {
  *column = cell % MAP_COLUMNS - 1;
  *row = cell / MAP_COLUMNS;
}

}  // namespace

namespace {

// Where the enemies may ever be: from where they are, where they start, the
// bricks that hide the monster and the top row, where a killed one comes back.
bool enemy_places(const Run& start, Reach* e) {
  const EnemyState& enemies = start.enemies;
  const ScoreState& s = start.scoring;
  kinds_of(start, false, e->kind);
  for (int k = 0; k < enemies.enemy_count && k < MAX_ENEMIES; k++)
    e->visit(cell_at(enemies.enemy[k].x, enemies.enemy[k].y));
  for (int k = 0; k < s.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++) e->visit(s.hidden_bricks[k]);
  for (int c = 0; c < MAP_CELLS; c++)
    if (start.field.stored_layout[c] == CELL_ENEMY_START) e->visit(c);
  if (e->tail == 0) return false;
  for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++) e->visit(c);
  e->run();
  return true;
}

}  // namespace

Diagnosis diagnose(const Run& start) {
  Diagnosis d;
  std::unique_ptr<Reach> e(new Reach), r(new Reach);
  bool enemies = enemy_places(start, e.get());
  kinds_of(start, false, r->kind);
  if (enemies) r->heads = e->seen;
  const Actor& h = start.hero_state.hero;
  r->visit(cell_at(h.x, h.y));
  r->run();
  for (int c = 0; c < MAP_CELLS; c++) {
    if (!visible(c) || start.field.map[c] != CELL_OBJECT) continue;
    d.objects++;
    if (r->seen[c] || (enemies && e->seen[c])) continue;
    if (d.unreachable < DIAGNOSIS_CELLS) d.cells[d.unreachable] = c;
    d.unreachable++;
  }
  // The escape ladders stand once the last object is taken, anywhere he can get.
  kinds_of(start, true, r->kind);
  r->head = 0;
  r->run();
  bool out = false;
  for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++) {
    if (r->kind[c] != K_LADDER) continue;
    if (start.field.stored_layout[c] == CELL_ESCAPE_LADDER || d.exit_cell < 0) d.exit_cell = c;
    if (r->seen[c]) out = true;
  }
  d.exit_unreachable = !out;
  return d;
}

void diagnosis_words(const Diagnosis& d, char* out, size_t out_size) {
  int column = 0, row = 0;
  if (d.unreachable > 0) {
    field_place(d.cells[0], &column, &row);
    if (d.unreachable == 1)
      snprintf(out, out_size, "the object at column %d, row %d cannot be reached", column, row);
    else
      snprintf(out, out_size, "%d objects cannot be reached, the first at column %d, row %d", d.unreachable, column,
               row);
  } else if (d.exit_unreachable && d.exit_cell >= 0) {
    field_place(d.exit_cell, &column, &row);
    snprintf(out, out_size, "the exit at column %d, row %d cannot be reached", column, row);
  } else if (d.exit_unreachable) {
    snprintf(out, out_size, "no ladder leads out through the top row");
  } else if (out_size > 0) {
    out[0] = '\0';
  }
}
