// SPDX-License-Identifier: GPL-2.0-or-later
// Run tracks: recording, text form and comparison.
#include "shell/movie_track.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"

#include <cstdio>
#include <cstring>
#include <sstream>

// Records the replay of a movie as a track of state hashes, writes and reads that track as text,
// and tells where two tracks part. While replay_level runs, a callback adds two check characters a
// tick and a full point every 60 ticks; the text form keeps both on one line, and the comparison
// searches the checks first and then the points. Recorder and comparison share this table, in
// which a character's position is its value, so reordering it would change the meaning of stored
// tracks.
static const char CHECK_DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
// 64 characters and the terminating zero.
static_assert(sizeof CHECK_DIGITS == 65, "one character for each 6-bit value");

// 32-bit FNV-1a. The result is stored in the tracks: with another hash, compare_tracks would take
// each stored one for another movie's.
static uint32_t hash_bytes(const uint8_t* data, int length) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < length; i++) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

namespace {

// What watch_tick needs between calls, handed through replay_level as a plain pointer. It owns
// neither the game nor the track; tick is the number of calls so far.
struct Recording {
  const Game* game;
  RunTrack* track;
  int tick;
  RunHash last;
};

void watch_tick(void* context) {
  Recording& r = *static_cast<Recording*>(context);
  r.last = hash_run(r.game->run);
  // The first call is tick 0, which gets a point but no checks; that is why tick t's checks sit at
  // 2 * (t - 1).
  if (r.tick > 0) {
    // One of the high 16 bits of each part, another every tick, so a part
    // that stays different shows within a few ticks.
    const int bit = 16 + r.tick % 16;
    // Part k goes to bit k. With the chosen bit set in parts 1 and 3 the value is 2 + 8 = 10,
    // written as 'a'.
    unsigned part_bits = 0;
    for (int k = 0; k < RUN_PARTS; k++) part_bits |= ((r.last.part[k] >> bit) & 1u) << k;
    r.track->checks += CHECK_DIGITS[part_bits];
    r.track->checks += CHECK_DIGITS[r.last.all & 63];
  }
  // A point keeps the low 16 bits of each part, while the part checks draw on the high 16, so each
  // can show a difference the other misses.
  if (r.tick % TRACK_POINT_TICKS == 0) {
    TrackPoint p{r.tick, {}};
    for (int k = 0; k < RUN_PARTS; k++) p.part[k] = uint16_t(r.last.part[k]);
    r.track->points.push_back(p);
  }
  r.tick++;
}

}  // namespace

bool record_track(Game& game, int level, RunTrack* out, ReplayResult* result) {
  *out = RunTrack{};
  static thread_local uint8_t bytes[MOVIE_CAPACITY];
  // These bytes serve for the hash alone; replay_level is given the level, not the buffer.
  int length = level == 0 ? BUILTIN_MOVIE_LENGTH : read_record(game.store, movie_record(level), bytes, MOVIE_CAPACITY);
  if (level == 0) memcpy(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  if (length <= 0) return false;
  out->movie_hash = hash_bytes(bytes, length);
  Recording r{&game, out, 0, {}};
  if (!replay_level(game, level, result, watch_tick, &r)) return false;
  // The call for tick 0 was counted as well: 1401 calls make an end tick of 1400.
  out->end_tick = r.tick - 1;
  char line[200];
  format_replay(*result, line, sizeof line);
  out->end_result = line;
  return true;
}

std::string format_track(int level, const RunTrack& t) {
  std::string s;
  char line[160];
  snprintf(line, sizeof line, "; The run of level %d's master movie, tick by tick.\nmovie %08x\nend %d ", level,
           unsigned(t.movie_hash), t.end_tick);
  s += line + t.end_result + "\n";
  for (const TrackPoint& p : t.points) {
    snprintf(line, sizeof line, "%d %04x %04x %04x %04x %04x %04x", p.tick, p.part[0], p.part[1], p.part[2],
             p.part[3], p.part[4], p.part[5]);
    s += line;
    // The characters after a point belong to the ticks that follow it: the point at 60 starts at
    // offset 120, the checks of tick 61. A point at the very last tick has none, and its line ends
    // with the hashes.
    const size_t at = size_t(p.tick) * TRACK_CHECKS_PER_TICK;
    if (at < t.checks.size()) s += " " + t.checks.substr(at, TRACK_POINT_TICKS * TRACK_CHECKS_PER_TICK);
    s += '\n';
  }
  return s;
}

// Clears out first and fills it as it reads, so after a failure it may hold part of a track.
// Comments and empty lines still count towards the line number in the message.
bool parse_track(const std::string& text, RunTrack* out, std::string* error) {
  *out = RunTrack{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool have_movie = false, have_end = false;
  auto bad = [&](const char* what) {
    *error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    number++;
    if (line.empty() || line[0] == ';') continue;
    if (line.compare(0, 6, "movie ") == 0) {
      unsigned h;
      if (sscanf(line.c_str() + 6, "%8x", &h) != 1) return bad("a movie hash is 8 hex digits");
      out->movie_hash = h;
      have_movie = true;
      continue;
    }
    if (line.compare(0, 4, "end ") == 0) {
      int used = 0;
      // %n adds nothing to sscanf's result; it gives the offset of the result text, counted from
      // behind "end ".
      if (sscanf(line.c_str() + 4, "%d %n", &out->end_tick, &used) != 1 || used == 0)
        return bad("the end line is the tick count and the result");
      out->end_result = line.substr(4 + size_t(used));
      have_end = true;
      continue;
    }
    TrackPoint p;
    unsigned v[RUN_PARTS];
    int used = 0;
    if (sscanf(line.c_str(), "%d %4x %4x %4x %4x %4x %4x%n", &p.tick, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
               &used) != 7)
      return bad("a point is a tick and six 4-digit part hashes");
    // A point's place in the list fixes its tick, and the points before it must have brought all
    // their checks: the second needs tick 60 and 120 characters so far. So just the last point can
    // have a shorter row.
    if (p.tick != int(out->points.size()) * TRACK_POINT_TICKS ||
        size_t(p.tick) * TRACK_CHECKS_PER_TICK != out->checks.size())
      return bad("points follow every 60 ticks");
    for (int k = 0; k < RUN_PARTS; k++) p.part[k] = uint16_t(v[k]);
    out->points.push_back(p);
    std::string checks = line.substr(size_t(used));
    size_t start = checks.find_first_not_of(' ');
    checks = start == std::string::npos ? "" : checks.substr(start);
    // An odd count would split a tick's pair, and a character outside the table would leave
    // digit_value without a match.
    if (checks.size() > size_t(TRACK_POINT_TICKS * TRACK_CHECKS_PER_TICK) || checks.size() % 2 ||
        checks.find_first_not_of(CHECK_DIGITS) != std::string::npos)
      return bad("at most 60 pairs of check characters follow a point");
    out->checks += checks;
  }
  if (!have_movie || !have_end || out->points.empty()) {
    *error = "a track has a movie line, an end line and points";
    return false;
  }
  return true;
}

// A part that stays different matches by chance about half the time, so over eight ticks it goes
// unnamed about once in 256.
constexpr size_t PART_WINDOW = 8;

// c must be in the table: for another character strchr returns null. watch_tick writes, and
// parse_track accepts, table characters alone.
static int digit_value(char c) { return int(strchr(CHECK_DIGITS, c) - CHECK_DIGITS); }

static std::string part_names(unsigned mask) {
  std::string names;
  for (int k = 0; k < RUN_PARTS; k++) {
    if (!(mask & (1u << k))) continue;
    if (!names.empty()) names += ", ";
    names += RUN_PART_NAMES[k];
  }
  return names;
}

static unsigned differing_parts(const TrackPoint& a, const TrackPoint& b) {
  unsigned mask = 0;
  for (int k = 0; k < RUN_PARTS; k++)
    if (a.part[k] != b.part[k]) mask |= 1u << k;
  return mask;
}

// Works from the finest evidence to the coarsest: the starting point, the checks, earlier points,
// then the end line. Tracks of different movies are turned away first, since their runs would
// differ anyway.
std::string compare_tracks(int level, const RunTrack& expected, const RunTrack& actual) {
  const std::string name = "level " + std::to_string(level);
  if (expected.movie_hash != actual.movie_hash) return name + ": the track was recorded for another movie";
  const unsigned all_parts = (1u << RUN_PARTS) - 1;

  // The start, then the first tick whose checks differ; a run that ends
  // sooner or later than the track leaves it at the first tick one lacks.
  int leave_tick = -1;
  unsigned leave_parts = 0;
  if (!expected.points.empty() && !actual.points.empty()) {
    leave_parts = differing_parts(expected.points[0], actual.points[0]);
    if (leave_parts) leave_tick = 0;
  }
  const std::string& e = expected.checks;
  const std::string& a = actual.checks;
  const size_t common = e.size() < a.size() ? e.size() : a.size();
  for (size_t i = 0; leave_tick < 0; i += TRACK_CHECKS_PER_TICK) {
    if (i >= common) {
      // The shorter run covers common / 2 ticks; with 240 characters in common the first tick that
      // one side lacks is 121.
      if (e.size() != a.size()) leave_tick = int(i / TRACK_CHECKS_PER_TICK) + 1;
      break;
    }
    if (e[i] == a[i] && e[i + 1] == a[i + 1]) continue;
    leave_tick = int(i / TRACK_CHECKS_PER_TICK) + 1;
    // A part's check bit matches by chance half the time: the parts seen
    // over a few ticks from there name what moved.
    for (size_t j = i; j < common && j < i + PART_WINDOW * TRACK_CHECKS_PER_TICK; j += TRACK_CHECKS_PER_TICK)
      leave_parts |= unsigned(digit_value(e[j]) ^ digit_value(a[j])) & all_parts;
  }
  // A point may differ where no check did; its parts are certain.
  const size_t points = expected.points.size() < actual.points.size() ? expected.points.size() : actual.points.size();
  for (size_t i = 1; i < points; i++) {
    const int tick = expected.points[i].tick;
    // A point counts here just when it lies before the tick the checks found.
    if (leave_tick >= 0 && tick >= leave_tick) break;
    const unsigned differ = differing_parts(expected.points[i], actual.points[i]);
    if (!differ) continue;
    leave_tick = tick;
    leave_parts = differ;
    break;
  }
  if (leave_tick < 0 && expected.end_result == actual.end_result && expected.end_tick == actual.end_tick) return "";

  std::string s = name + ": the replay leaves its recorded run ";
  // Checks and points agree, so the end tick or the result text is what differs.
  if (leave_tick < 0) {
    s += "at its end";
  } else {
    s += "at tick " + std::to_string(leave_tick);
    const bool at_point = leave_tick % TRACK_POINT_TICKS == 0;
    if (leave_parts && !at_point)
      s += " (within " + std::to_string(PART_WINDOW) + " ticks the " + part_names(leave_parts) + " differ)";
    else if (leave_parts)
      s += " (the " + part_names(leave_parts) + " differ)";
    // The next point tells with more certainty what differs, or that the
    // difference has passed.
    size_t next = size_t((leave_tick + TRACK_POINT_TICKS - 1) / TRACK_POINT_TICKS);
    // next is rounded up to the following point: leaving at tick 61 gives (61 + 59) / 60 = 2, the
    // point at 120. A run that ended before it has no such point.
    if (!at_point && next < points) {
      unsigned differ = differing_parts(expected.points[next], actual.points[next]);
      s += "; at tick " + std::to_string(expected.points[next].tick) + " ";
      s += differ ? "the " + part_names(differ) + " differ" : std::string("all parts agree again");
    }
  }
  if (actual.end_tick == expected.end_tick && actual.end_result == expected.end_result)
    return s + "; it still ends as recorded, after " + std::to_string(actual.end_tick) + " ticks with " +
           actual.end_result;
  return s + "; it ends after " + std::to_string(actual.end_tick) + " ticks with " + actual.end_result +
         ", recorded: after " + std::to_string(expected.end_tick) + " ticks with " + expected.end_result;
}
