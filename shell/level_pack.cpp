// SPDX-License-Identifier: GPL-2.0-or-later
// Level packs: opened into the player's own copy, words kept beside it.
#include "shell/level_pack.h"
#include "shell/game.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/safe_files.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Scratch room for one pack's names and hints while open_pack moves them out. read_pack_words
// keeps a byte for the closing zero, so the longest text is PACK_WORDS_MAX - 1 bytes.
char words_text[PACK_WORDS_MAX];

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Stands before each use of a name as a path part. Neither '.' nor '/' passes name_char, so "..",
// "a/b" and "cave.bkl" are refused and a name cannot lead out of packs/.
bool valid_name(const char* name) {
  size_t n = strlen(name);
  if (n == 0 || n > size_t(PACK_NAME_MAX)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!name_char(name[i])) return false;
  return true;
}

// packs/NAME and packs/NAME/levels.bkl in the user directory.
bool pack_paths(const char* name, char* dir, size_t dir_size, char* store, size_t store_size) {
  // The name must have passed valid_name: snprintf would cut a longer one without a word. The
  // spare 16 bytes cover "packs/" and the closing zero.
  char relative[PACK_NAME_MAX + 16];
  snprintf(relative, sizeof relative, "packs/%s", name);
  int n = user_path(dir, dir_size, relative);
  if (n < 0 || size_t(n) >= dir_size) return false;
  n = snprintf(store, store_size, "%s/levels.bkl", dir);
  return n >= 0 && size_t(n) < store_size;
}

bool make_dir(const char* path) { return mkdir(path, 0700) == 0 || errno == EEXIST; }

// Fills why and hands the result back, so that a caller can report and return in one statement. A
// message longer than why_size is cut.
PackOpen say(PackOpen result, char* why, size_t why_size, const char* text, const char* detail = "") {
  snprintf(why, why_size, "%s%s", text, detail);
  return result;
}

// FNV-1a over the whole pack file, so a copy knows which pack it was made
// from. False when the file cannot be read.
bool pack_sum(const char* path, uint64_t* sum) {
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) return false;
  uint64_t h = 14695981039346656037ull;
  uint8_t chunk[4096];
  long got;
  while ((got = read_all(fd, chunk, sizeof chunk)) > 0) {
    for (long i = 0; i < got; ++i) {
      h ^= chunk[i];
      h *= 1099511628211ull;
    }
    // A short chunk is taken as the end of the file. A read error ends the loop with got below
    // zero, and the function then returns false although *sum has been set.
    if (got < long(sizeof chunk)) break;
  }
  close(fd);
  *sum = h;
  return got >= 0;
}

bool sum_path(const char* dir, char* out, size_t out_size) {
  int n = snprintf(out, out_size, "%s/pack.sum", dir);
  return n >= 0 && size_t(n) < out_size;
}

// Makes the copy the store in play. The checks come before playing and the names source change, so
// a copy that fails leaves the current names in use.
PackOpen play_copy(Game& game, const char* name, const char* store, char* why, size_t why_size) {
  // Only the step from the shipped levels into a pack saves the path. Going from one pack to
  // another must not, or open_shipped_levels would return to the first pack's store.
  if (!game.pack.playing[0]) snprintf(game.pack.shipped_store, sizeof game.pack.shipped_store, "%s", game.store.path);
  char check[160];
  if (check_store(store, check, sizeof check) != StoreStatus::OK)
    return say(PackOpen::NOT_SOUND, why, why_size, "the player's copy is not sound: ", check);
  if (!name_store(game.store, store))
    return say(PackOpen::PATH_TOO_LONG, why, why_size, "the path of the pack's copy is too long");
  snprintf(game.pack.playing, sizeof game.pack.playing, "%s", name);
  // Needs the path name_store has just set: read_level_names then reads only the levelnames.txt
  // beside this copy.
  set_level_names_source(game.store.path);
  read_level_names();
  return PackOpen::OK;
}

}  // namespace

// Returns the length of the text, 0 when no words block follows the store's records, or -1 on a
// fault. After -1, out may hold bytes without a closing zero, so use it only when the result is
// not negative.
long read_pack_words(const char* pack_path, char* out, size_t out_size) {
  if (out_size) out[0] = 0;
  const int64_t end = store_records_end(pack_path);
  if (end < 0) return -1;
  FileStatus status = FileStatus::OK;
  int fd = open_regular(pack_path, &status);
  if (fd < 0) return -1;
  // The closing zero of the magic is not in the file; append_pack_words leaves it out in the same
  // way.
  const size_t magic = sizeof PACK_WORDS_MAGIC - 1;
  char head[sizeof PACK_WORDS_MAGIC];
  long n = 0;
  if (lseek(fd, off_t(end), SEEK_SET) >= 0 && read_all(fd, head, magic) == long(magic) &&
      memcmp(head, PACK_WORDS_MAGIC, magic) == 0) {
    n = read_all(fd, out, out_size - 1);
    char extra;
    // One more byte, or a failed read, means the text was not taken whole. A text of exactly
    // out_size - 1 bytes still passes.
    if (n < 0 || read_all(fd, &extra, 1) != 0) n = -1;   // more than the room
    else out[n] = 0;
  }
  close(fd);
  return n;
}

// The pack must exist, since nothing here creates it, and must not be a symbolic link. Append once
// per pack: read_pack_words takes everything after the first magic as text, a second magic
// included.
bool append_pack_words(const char* pack_path, const char* text, size_t n) {
  int fd = open(pack_path, O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = write_all(fd, PACK_WORDS_MAGIC, sizeof PACK_WORDS_MAGIC - 1) && write_all(fd, text, n);
  // The calls stand left of && on purpose: fsync and close run even after a failed write, so the
  // descriptor is always released and the failure still reported.
  ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

// Takes the last path part without its ending: "/tmp/cave-1.bkl" gives "cave-1". *why is set only
// on failure.
bool pack_name_of(const char* pack_path, char* name, size_t name_size, const char** why) {
  const char* slash = strrchr(pack_path, '/');
  const char* base = slash ? slash + 1 : pack_path;
  size_t n = strlen(base);
  // With n > 4 a bare ".bkl" keeps its dot and is refused by valid_name below. A file name without
  // the ending is taken whole.
  if (n > 4 && strcmp(base + n - 4, ".bkl") == 0) n -= 4;
  char given[PACK_NAME_MAX + 2];
  if (n == 0 || n > size_t(PACK_NAME_MAX)) {
    *why = "a pack's file name has 1 to 32 letters, digits, '-' or '_' before \".bkl\"";
    return false;
  }
  memcpy(given, base, n);
  given[n] = 0;
  if (!valid_name(given)) {
    *why = "a pack's file name has only letters, digits, '-' and '_' before \".bkl\"";
    return false;
  }
  snprintf(name, name_size, "%s", given);
  return true;
}

const char* pack_open_text(PackOpen result) {
  switch (result) {
    case PackOpen::OK: return "the pack is open";
    case PackOpen::BAD_NAME: return "its file name gives no pack name";
    case PackOpen::NOT_SOUND: return "it is not a sound level store";
    case PackOpen::PATH_TOO_LONG: return "the path of the pack's copy is too long";
    case PackOpen::UNREADABLE: return "it cannot be read";
    case PackOpen::NAME_TAKEN: return "another pack of this name was opened before";
    case PackOpen::NO_DIRECTORY: return "its directory cannot be made";
    case PackOpen::WORDS_DAMAGED: return "its names and hints are damaged or too long";
    case PackOpen::NOT_WRITTEN: return "the pack's copy could not be written";
    case PackOpen::NO_SUCH_PACK: return "no such pack";
  }
  return "unknown";
}

// Checks the pack, then either finds the copy made earlier or makes one, and plays the copy. The
// pack file itself is only read, so the player's runs go into packs/NAME/levels.bkl.
PackOpen open_pack(Game& game, const char* pack_path, char* why, size_t why_size) {
  char name[PACK_NAME_MAX + 1];
  const char* bad = "";
  if (!pack_name_of(pack_path, name, sizeof name, &bad)) return say(PackOpen::BAD_NAME, why, why_size, bad);
  char fault[160];
  if (check_store(pack_path, fault, sizeof fault) != StoreStatus::OK)
    return say(PackOpen::NOT_SOUND, why, why_size, "it is not a sound level store: ", fault);
  char dir[PATH_SIZE], store[PATH_SIZE], packs[PATH_SIZE];
  int n = user_path(packs, sizeof packs, "packs");
  if (n < 0 || size_t(n) >= sizeof packs || !pack_paths(name, dir, sizeof dir, store, sizeof store))
    return say(PackOpen::PATH_TOO_LONG, why, why_size, "the path of the pack's copy is too long");
  uint64_t sum = 0;
  char sum_file[PATH_SIZE + 16], sum_text[24];
  if (!pack_sum(pack_path, &sum) || !sum_path(dir, sum_file, sizeof sum_file))
    return say(PackOpen::UNREADABLE, why, why_size, "it cannot be read");
  // The line feed is part of the comparison, because fgets keeps it: a sum of 0xab is written and
  // compared as "00000000000000ab" and a line feed.
  snprintf(sum_text, sizeof sum_text, "%016llx\n", static_cast<unsigned long long>(sum));
  struct stat st;
  // The copy, not its directory, marks a pack as opened before. It is put in place last, so a
  // first opening that broke off is simply done again.
  if (lstat(store, &st) == 0) {
    // Opened before: the same pack goes on with the player's runs; another
    // of the same name never takes their place.
    char kept[24] = {};
    if (FILE* f = fopen_regular(sum_file)) {
      if (!fgets(kept, sizeof kept, f)) kept[0] = 0;
      fclose(f);
    }
    // A copy whose pack.sum is missing or empty is not compared and goes on as this pack's.
    if (kept[0] && strcmp(kept, sum_text) != 0) {
      snprintf(why, why_size,
               "another pack of this name was opened before (its copy, with your runs, is in %s); "
               "give this one another file name", dir);
      return PackOpen::NAME_TAKEN;
    }
  } else {
    // The first opening: the words and the sum, then the copy in its place.
    if (!make_dir(packs) || !make_dir(dir))
      return say(PackOpen::NO_DIRECTORY, why, why_size, "cannot make the directory ", dir);
    const long words = read_pack_words(pack_path, words_text, sizeof words_text);
    if (words < 0) return say(PackOpen::WORDS_DAMAGED, why, why_size, "its names and hints are damaged or too long");
    char names[PATH_SIZE];
    if (words > 0 && (!names_path_beside(store, names, sizeof names) || !replace_file(names, words_text, size_t(words))))
      return say(PackOpen::NOT_WRITTEN, why, why_size, "cannot write its names beside ", store);
    // The sum must be there before the copy. In the other order, a stop between the two would
    // leave a copy without a sum, which any pack of the same name would then match.
    if (!replace_file(sum_file, sum_text, strlen(sum_text)))
      return say(PackOpen::NOT_WRITTEN, why, why_size, "cannot write ", sum_file);
    // The temporary file lies in the copy's own directory, so rename stays within one file system
    // and levels.bkl appears whole or not at all.
    char temp[PATH_SIZE + 8];
    snprintf(temp, sizeof temp, "%s.new", store);
    unlink(temp);   // our own leftover: copies are made only here
    if (copy_file(pack_path, temp) != FileCopy::OK || rename(temp, store) != 0) {
      unlink(temp);
      return say(PackOpen::NOT_WRITTEN, why, why_size, "cannot copy it into ", dir);
    }
    note_file_written();
  }
  // The check made above was of the pack file; play_copy checks the copy, which may have changed
  // since with the player's runs.
  return play_copy(game, name, store, why, why_size);
}

// Needs no pack file and compares no sum: the copy alone is enough to go on playing.
PackOpen reopen_pack(Game& game, const char* name, char* why, size_t why_size) {
  char dir[PATH_SIZE], store[PATH_SIZE];
  if (!valid_name(name) || !pack_paths(name, dir, sizeof dir, store, sizeof store))
    return say(PackOpen::NO_SUCH_PACK, why, why_size, "no such pack: ", name);
  return play_copy(game, name, store, why, why_size);
}

// Does nothing unless a pack is in play. The null source must be set before the names are read, so
// that the game's and the player's own lists come back.
void open_shipped_levels(Game& game) {
  if (!game.pack.playing[0]) return;
  game.pack.playing[0] = 0;
  name_store(game.store, game.pack.shipped_store);
  set_level_names_source(nullptr);
  read_level_names();
}

// Points into game, so the text changes when another pack is opened; null stands for the shipped
// levels.
const char* current_pack(const Game& game) { return game.pack.playing[0] ? game.pack.playing : nullptr; }

// packs/NAME.bkl in the user directory: a pack the player put there.
bool dropped_pack_path(const char* name, char* out, size_t out_size) {
  char relative[PACK_NAME_MAX + 16];
  snprintf(relative, sizeof relative, "packs/%s.bkl", name);
  int n = user_path(out, out_size, relative);
  return n >= 0 && size_t(n) < out_size;
}

// Returns at most max names, in byte order, capitals before small letters. The limit applies while
// reading, so with more packs than max the directory's order decides which are kept.
int list_packs(char names[][PACK_NAME_MAX + 1], int max) {
  char packs[PATH_SIZE];
  user_path(packs, sizeof packs, "packs");
  DIR* d = opendir(packs);
  if (!d) return 0;
  int count = 0;
  while (dirent* e = readdir(d)) {
    // A copy opened before (packs/NAME/levels.bkl), or a pack put there (packs/NAME.bkl).
    char name[PACK_NAME_MAX + 2];
    // One character more than a name may have is kept, so a directory name that is too long fails
    // valid_name instead of being cut to a valid one.
    snprintf(name, sizeof name, "%.*s", PACK_NAME_MAX + 1, e->d_name);
    size_t n = strlen(name);
    const bool dropped = n > 4 && strcmp(name + n - 4, ".bkl") == 0 && strlen(e->d_name) == n;
    if (dropped) name[n - 4] = 0;
    if (count >= max || !valid_name(name)) continue;
    char dir[PATH_SIZE], store[PATH_SIZE];
    struct stat st;
    if (dropped) {
      if (!dropped_pack_path(name, store, sizeof store) || lstat(store, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    } else if (!pack_paths(name, dir, sizeof dir, store, sizeof store) || lstat(store, &st) != 0 ||
               !S_ISREG(st.st_mode)) {
      continue;
    }
    bool listed = false;
    // NAME and NAME.bkl both yield NAME, as happens once a pack put there has been opened; it is
    // listed once.
    for (int i = 0; i < count && !listed; ++i) listed = strcmp(names[i], name) == 0;
    if (!listed) snprintf(names[count++], PACK_NAME_MAX + 1, "%.*s", PACK_NAME_MAX, name);
  }
  closedir(d);
  // Few names: an insertion sort keeps to the caller's rows.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && strcmp(names[j - 1], names[j]) > 0; --j) {
      // Whole rows are swapped, so t must be exactly as wide as a row of names.
      char t[PACK_NAME_MAX + 1];
      memcpy(t, names[j], sizeof t);
      memcpy(names[j], names[j - 1], sizeof t);
      memcpy(names[j - 1], t, sizeof t);
    }
  return count;
}

// Steps through the shipped levels and the sorted packs in a ring. With "alpha" and "beta", calls
// lead from shipped to alpha, to beta, and back to shipped.
PackOpen next_level_set(Game& game, char* why, size_t why_size) {
  static char names[PACK_LIST_MAX][PACK_NAME_MAX + 1];
  const int count = list_packs(names, PACK_LIST_MAX);
  // This also holds when the pack in play is no longer listed; the search then begins at the first
  // pack.
  int at = -1;   // the shipped levels
  for (int i = 0; i < count; ++i)
    if (game.pack.playing[0] && strcmp(names[i], game.pack.playing) == 0) at = i;
  // The next one that opens; one that does not is passed over, and said.
  PackOpen result = PackOpen::OK;
  for (int i = at + 1; i < count; ++i) {
    // One the player put in packs/ is opened from there (copied the first time).
    char dropped[PATH_SIZE];
    struct stat st;
    // The file in packs/ is preferred even when a copy exists, so that open_pack compares its sum
    // and refuses a different pack under the same name.
    const bool put_there = dropped_pack_path(names[i], dropped, sizeof dropped) && lstat(dropped, &st) == 0;
    result = put_there ? open_pack(game, dropped, why, why_size) : reopen_pack(game, names[i], why, why_size);
    if (result == PackOpen::OK) return result;
    log_message("cannot open the pack %s: %s\n", names[i], why);
  }
  open_shipped_levels(game);
  // OK when no pack was left to try; otherwise the last failure, with its reason in why, although
  // the shipped levels are now in play.
  return result;
}
