// SPDX-License-Identifier: GPL-2.0-or-later
// The level stores, written with the game's own record code:
// levels.bkl holds the layouts only (a new player starts unsolved),
// masters.bkl the layouts and the master movies.
//
// content/levels/NNN.txt is level NNN (1-400, numbered without gaps, text
// form of play/level_text.h); content/movies/NNN.txt, when present, is its
// movie (shell/movie_text.h). A level file whose first line is a comment of
// the form "; Name: hint" gives the level its name and hint in
// levelnames.txt (shell/level_names.h), tied to the layout they describe.
#include "tools/databuild/databuild.h"

#include "editors/level_rules.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/movie_text.h"
#include "shell/user_files.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace databuild {

// Gathers the level files into a vector of packed layouts, movie bytes and name words, and writes
// nothing until the whole content has passed its checks. build_stores drives this: its first loop
// fills the vector, its second finds movies that have no level, and then write_store and
// write_names all work from that one vector, so the two stores and the names file describe the
// same layouts. The writing runs inside a scratch working directory, so the output path is made
// absolute beforehand and the old directory is restored afterwards.
constexpr int MOVIE_BYTES = 4116;

struct Level {
  int number;
  uint8_t packed[PACKED_LEVEL_SIZE];
  std::vector<uint8_t> movie;
  std::string words;   // "Name: hint", or empty
};

static bool write_names(const std::string& path, const std::vector<Level>& levels) {
  std::string text = "# Level names and hints, made from content/levels by burrowkin-databuild.\n";
  for (const Level& l : levels) {
    if (l.words.empty()) continue;
    char head[32];
    // A layout's number and fingerprint take 13 characters with their spaces ("007 ", eight hex
    // digits, a space), so head has room to spare.
    snprintf(head, sizeof head, "%03d %08x ", l.number, unsigned(layout_fingerprint(l.packed)));
    text += head + l.words + "\n";
  }
  if (!write_bytes(path, text.data(), text.size())) {
    fail(path, "cannot write the level names");
    return false;
  }
  return true;
}

// Sets n only once the length, suffix and digits fit: "042.txt" gives 42, while "42.txt" is
// refused by its length and "000.txt" by the range.
static bool level_number(const std::string& name, int& n) {
  // "NNN.txt"
  if (name.size() != 7 || name.compare(3, 4, ".txt") != 0) return false;
  for (int i = 0; i < 3; i++)
    if (name[i] < '0' || name[i] > '9') return false;
  n = atoi(name.substr(0, 3).c_str());
  return n >= 1 && n <= LEVEL_COUNT;
}

static bool start_store(LevelStore& store, const std::string& path) {
  static const uint8_t header[8] = {'B', 'U', 'R', 'K', 0, 0, 0, 0};
  // The result is ignored because on a first build there is no old store to delete.
  remove(path.c_str());
  if (!write_bytes(path, header, sizeof header)) {
    fail(path, "cannot create the level store");
    return false;
  }
  if (name_store_files(store, path.c_str(), (path + ".new").c_str())) return true;
  fail(path, "the path is too long");
  return false;
}

static bool write_store(const std::string& path, const std::vector<Level>& levels, bool movies) {
  LevelStore store{};
  if (!start_store(store, path)) return false;
  for (const Level& l : levels) {
    // Each level owns two neighbouring records, the layout and then the movie: level 1 has 0 and
    // 1, level 400 has 798 and 799. A store without movies leaves the odd records unwritten.
    StoreStatus r = write_record(store, 2 * l.number - 2, l.packed, PACKED_LEVEL_SIZE);
    if (r == StoreStatus::OK && movies && !l.movie.empty())
      r = write_record(store, 2 * l.number - 1, l.movie.data(), int(l.movie.size()));
    if (r != StoreStatus::OK) {
      fail(path, "cannot write level " + std::to_string(l.number) + " (store error " + std::to_string(int(r)) + ")");
      return false;
    }
  }
  return true;
}

bool build_stores(const std::string& content, const std::string& out) {
  std::string level_dir = content + "/levels";
  std::string movie_dir = content + "/movies";
  std::vector<Level> levels;
  bool ok = true;
  for (const std::string& name : list_files(level_dir, ".txt")) {
    std::string path = level_dir + "/" + name;
    Level l;
    if (!level_number(name, l.number)) {
      fail(path, "a level file is named by its number, 001.txt to 400.txt");
      ok = false;
      continue;
    }
    // Relies on list_files sorting, since three-digit names sort in number order. With 001 and 003
    // present, 003 meets a vector of one level and 2 is expected.
    if (l.number != int(levels.size()) + 1) {
      fail(path, "levels are numbered without gaps; expected " + std::to_string(levels.size() + 1));
      return false;
    }
    std::string text;
    char error[128];
    if (!read_text(path, text)) {
      fail(path, "cannot read");
      ok = false;
      continue;
    }
    char words[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 8];
    const char* why = "";
    int found = level_text_words(text.c_str(), words, sizeof words, &why);
    if (found < 0) {
      fail(path + ":1", why);
      ok = false;
    }
    if (found > 0) l.words = words;
    int line = parse_level_text(text.c_str(), l.packed, error, sizeof error);
    if (line != 0) {
      fail(path + ":" + std::to_string(line), error);
      ok = false;
      continue;
    }
    uint8_t map[MAP_CELLS];
    // Any cell that unpack_level does not write must still read as border when the rules are
    // checked.
    memset(map, CELL_BORDER, sizeof map);
    unpack_level(l.packed, map);
    const LevelRule rule = validate_level(map, false);
    if (rule != LevelRule::PASSES) {
      fail(path, std::string("breaks the level rules: ") + level_rule_text(rule));
      ok = false;
    }
    std::string movie_path = movie_dir + "/" + name;
    std::string movie_text;
    // A movie is optional, so a failed read just leaves l.movie empty.
    if (read_text(movie_path, movie_text)) {
      uint8_t movie[MOVIE_BYTES];
      int n = parse_movie_text(movie_text.c_str(), movie, MOVIE_BYTES, error, sizeof error);
      // A positive n is the byte count; otherwise it is the negated line of the mistake, so -12 is
      // reported as ":12".
      if (n <= 0) {
        fail(movie_path + ":" + std::to_string(-n), error);
        ok = false;
      } else {
        l.movie.assign(movie, movie + n);
      }
    }
    // A level that broke a rule or has a bad movie is pushed too; that keeps the count in step
    // with the numbers, so later files still get checked.
    levels.push_back(l);
  }
  for (const std::string& name : list_files(movie_dir, ".txt")) {
    int n;
    // Levels run from 1 without gaps, so comparing with the count is enough: with three levels,
    // movie 004.txt is refused.
    if (!level_number(name, n) || n > int(levels.size())) {
      fail(movie_dir + "/" + name, "a movie needs the level file of the same name");
      ok = false;
    }
  }
  if (levels.empty()) {
    fail(level_dir, "no levels");
    return false;
  }
  if (!ok) return false;
  // The store code logs every rewrite to BURKINFO.LOG in the working
  // directory; keep that out of the build directory, where the game keeps
  // its own log.
  char absolute[PATH_MAX], cwd[PATH_MAX];
  char scratch[] = "/tmp/burk-databuild-XXXXXX";
  // realpath and getcwd must run before chdir, because out may be relative to the directory being
  // left.
  if (!realpath(out.c_str(), absolute) || !getcwd(cwd, sizeof cwd) || !mkdtemp(scratch) || chdir(scratch) != 0) {
    fail(out, "cannot set up a scratch directory for the level stores");
    return false;
  }
  std::string dest = absolute;
  ok = write_store(dest + "/" + LEVELS_STORE_NAME, levels, false) &&
       write_store(dest + "/" + MASTERS_STORE_NAME, levels, true) &&
       write_names(dest + "/" + LEVEL_NAMES_FILE, levels);
  // Runs whether or not the writing succeeded, and before leaving, as the name is relative to the
  // scratch directory; rmdir then needs that directory empty.
  remove("BURKINFO.LOG");
  // Failing to return spoils the build even when the stores are written, since later relative
  // paths would resolve in the wrong place.
  if (chdir(cwd) != 0) ok = false;
  rmdir(scratch);
  return ok;
}

}  // namespace databuild
