// SPDX-License-Identifier: GPL-2.0-or-later
// What a headless run came to, and how far a replay has got.
#pragma once

enum ReplayOutcome { OUTCOME_ESCAPED = 0, OUTCOME_CAUGHT = 1, OUTCOME_UNFINISHED = 2 };

struct ReplayResult {
  int level;
  int outcome;        // ReplayOutcome
  int ticks;          // game ticks at the end (the tick of escape or capture)
  int score;
  int stored_score;   // the movie's own score field
  int flashing;       // flashing_state
  int hidden;         // hidden_state
  int penalties;
};

// A replay stepped a tick at a time (begin_replay, replay_tick).
struct ReplayProgress {
  ReplayResult result;
  int after;   // ticks run after the movie was played out
};
