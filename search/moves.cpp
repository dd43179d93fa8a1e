// SPDX-License-Identifier: GPL-2.0-or-later
// The search's moves: one action held from a decision point to the next.
//
// Every state is a whole run taken at a decision point: the hero aligned on
// a cell, carried and free to act (only a start may lie between cells). A move holds one Action until the next
// decision point: walking, climbing or hanging until the next cell, digging
// until the tick on which the hero may act again, or waiting a few ticks; a
// fall belongs to the move that began it. Every tick goes through the rules'
// own step, so the enemies, the holes and the clock run the game's own code
// and no rule exists twice here.
#include "search/parts.h"

#include "play/tick.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int WAIT_TICKS = 8;
constexpr int MACRO_MAX_TICKS = 400;   // the longest fall is 15 rows of 12 ticks
constexpr int DIG_LAST_LOCKED = 23;    // the dig timer before the tick that acts again

static_assert(WAIT_TICKS > 0, "a wait takes time");

const int MACRO_ACTION[MACRO_COUNT] = {ACTION_UP,       ACTION_DOWN,      ACTION_LEFT,
                                       ACTION_RIGHT,    ACTION_DIG_LEFT,  ACTION_DIG_RIGHT,
                                       ACTION_NONE,     ACTION_DIG_LEFT,  ACTION_DIG_RIGHT};

bool aligned(const Actor& a) { return x_align_step[a.x] == 0 && y_align_step[a.y] == 0; }

// The run a move steps, with its recording's tail, the room for the falling
// move's look ahead, and the list of every tick's action when kept.
struct Mover {
  Run& run;
  MovieTail& tail;
  Run& peek_run;
  std::vector<uint8_t>* log;
  MovieTail peek_tail{};
  size_t peek_logged = 0;

  void peek_save() {
    peek_run = run;
    peek_tail = tail;
    if (log) peek_logged = log->size();
  }
  void peek_restore() {
    run = peek_run;
    tail = peek_tail;
    if (log) log->resize(peek_logged);
  }
  MacroEnd tick(int action, int* ticks) {
    if (step(run, action).acted) record_tail(tail, action);
    if (log) log->push_back(uint8_t(action));
    ++*ticks;
    if (run.hero_state.escaped) return MACRO_ESCAPED;
    if (run.hero_state.caught) return MACRO_DEAD;
    return MACRO_DECISION;
  }
};

// A dig, and the locked ticks after it until the hero may act again.
MacroEnd dig(Mover& m, int action, int* ticks) {
  const Actor& h = m.run.hero_state.hero;
  MacroEnd e;
  if ((e = m.tick(action, ticks)) != MACRO_DECISION) return e;
  if (!(h.flags & ACTOR_DIGGING)) return MACRO_INVALID;
  // The locked ticks ignore the command; repeating it keeps the movie short.
  while ((h.flags & ACTOR_DIGGING) && h.timer < DIG_LAST_LOCKED)
    if ((e = m.tick(action, ticks)) != MACRO_DECISION) return e;
  return MACRO_DECISION;
}

// Walking, climbing, hanging, falling or waiting to the next decision point.
MacroEnd travel(Mover& m, int macro, int action, int* ticks) {
  const Actor& h = m.run.hero_state.hero;
  int start = cell_at(h.x, h.y);
  // A start between cells (a hint asked mid-step) ends on the first cell
  // reached, even its own: the hero may turn or drop there.
  bool from_cell = aligned(h);
  MacroEnd e;
  for (;;) {
    if (*ticks >= MACRO_MAX_TICKS) return MACRO_INVALID;
    int px = h.x, py = h.y;
    if ((e = m.tick(action, ticks)) != MACRO_DECISION) return e;
    bool falling = h.flags & ACTOR_FALLING;
    if (macro != MACRO_WAIT && h.x == px && h.y == py && !falling)
      return (*ticks > 1 && aligned(h)) ? MACRO_DECISION : MACRO_INVALID;
    if (!aligned(h)) continue;
    if (macro == MACRO_WAIT ? *ticks < WAIT_TICKS : from_cell && cell_at(h.x, h.y) == start) continue;
    if (!falling) return MACRO_DECISION;
    // Falling while aligned: a decision point only if the next tick carries
    // him. A falling tick ignores the command, so it may be kept.
    m.peek_save();
    int before = *ticks;
    e = m.tick(action, ticks);
    if (e == MACRO_DECISION && (h.flags & ACTOR_FALLING)) continue;
    if (e == MACRO_DEAD && (h.flags & ACTOR_FALLING)) return e;
    m.peek_restore();
    *ticks = before;
    return MACRO_DECISION;
  }
}

MacroEnd macro_on(Mover& m, int macro, int* ticks) {
  const Actor& h = m.run.hero_state.hero;
  const TickState& tick_state = m.run.tick_state;
  *ticks = 0;
  if (macro < 0 || macro >= MACRO_COUNT) return MACRO_INVALID;
  int action = MACRO_ACTION[macro];
  if (macro == MACRO_LATE_DIG_LEFT || macro == MACRO_LATE_DIG_RIGHT) {
    // Before the first move a tick without a command does not pass.
    if (tick_state.awaiting_first_move) return MACRO_INVALID;
    MacroEnd e = m.tick(ACTION_NONE, ticks);
    if (e != MACRO_DECISION) return e;
    if (h.flags & ACTOR_FALLING) return MACRO_INVALID;
  }
  if (action == ACTION_DIG_LEFT || action == ACTION_DIG_RIGHT) return dig(m, action, ticks);
  if (macro == MACRO_WAIT && tick_state.awaiting_first_move) return MACRO_INVALID;
  return travel(m, macro, action, ticks);
}

}  // namespace

MacroEnd worker_macro(Worker& w, int macro, int* ticks) {
  Mover m{w.run, w.tail, w.peek_run, w.log};
  return macro_on(m, macro, ticks);
}

Worker::~Worker() {
  free(way_tables);
  free(distance_tables);
  free(tours);
  delete ways;
}

MacroEnd run_macro(Run& run, MovieTail& tail, int macro, int* ticks) {
  Run peek;   // written before it is read
  Mover m{run, tail, peek, nullptr};
  return macro_on(m, macro, ticks);
}
