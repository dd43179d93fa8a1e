// SPDX-License-Identifier: GPL-2.0-or-later
// Run tracks: the state of a movie's replay, hashed tick by tick, kept as
// text beside the master movies (content/movies/NNN.track) so that a change
// to the rules names the first tick and the part of the state it moved.
//
//   ; comments start with a semicolon
//   movie 1a2b3c4d                 hash of the movie bytes the track is for
//   end 1400 level=17 outcome=escaped ticks=1398 score=29500 ...
//   0 f00d 1234 abcd 0000 5678 9abc 3Fz-...
//
// A point line is the replay tick, the six part hashes at that tick (field,
// hero, enemies, holes, score, phase; 16 bits each) and two check characters
// for each of the next 60 ticks: one bit of each part's hash (a different
// bit every tick), then 6 bits of the whole state's hash. The end line is the tick count of the replay and
// its result.
//
// For the tests and the tool: these use the standard containers, the game
// never calls them.
#pragma once
#include "shell/replay.h"
#include "play/run_hash.h"

#include <cstdint>
#include <string>
#include <vector>

struct Game;

constexpr int TRACK_POINT_TICKS = 60;
constexpr int TRACK_CHECKS_PER_TICK = 2;

struct TrackPoint {
  int tick;
  uint16_t part[RUN_PARTS];
};

struct RunTrack {
  uint32_t movie_hash = 0;
  int end_tick = 0;
  std::string end_result;           // format_replay of the replay's result
  std::vector<TrackPoint> points;   // ticks 0, 60, 120, ...
  std::string checks;               // tick t's two are at 2 * (t - 1)
};

// Replays the level's movie from the current level store (level 0: the
// built-in one) and records its track. False when there is no movie to play.
bool record_track(Game& game, int level, RunTrack* out, ReplayResult* result);
std::string format_track(int level, const RunTrack& track);
// False with a message for text that is not a track.
bool parse_track(const std::string& text, RunTrack* out, std::string* error);
// Where the actual replay leaves the expected track: the first tick whose
// check differs, the parts that differ at the next point and both results.
// Empty when they agree.
std::string compare_tracks(int level, const RunTrack& expected, const RunTrack& actual);
