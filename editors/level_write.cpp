// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the edited level to the store, with its name and hint beside it.
#include "editors/level_write.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "editors/level_editor_screen.h"
#include "editors/level_rules.h"
#include "media/input.h"
#include "play/field.h"
#include "shell/game_run.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"

namespace {

LevelEditorState& ed = level_editor;

// The base name of the store, for the save message.
const char* store_file_name(Game& game) {
  const char* slash = std::strrchr(game.store.path, '/');
  return slash ? slash + 1 : game.store.path;
}

// The words beside the store for the layout written, in the file and in
// the names the game shows: an edit keeps the level's name and hint.
bool write_words(Game& game, const uint8_t* packed) {
  char path[PATH_SIZE];
  if (!ed.name[0]) {
    if (!ed.name_cleared) return true;
    // The level loses the words it had.
    if (!names_path_beside(game.store.path, path, sizeof path) || !write_level_name(path, game.run.level, packed, ""))
      return false;
    forget_level_name(game.run.level);
    ed.name_cleared = false;
    return true;
  }
  char words[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 8];
  std::snprintf(words, sizeof words, "%.*s:%s%.*s", LEVEL_NAME_MAX, ed.name, ed.hint[0] ? " " : "", LEVEL_HINT_MAX,
                ed.hint);
  if (!names_path_beside(game.store.path, path, sizeof path) || !write_level_name(path, game.run.level, packed, words))
    return false;
  char line[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 32];
  std::snprintf(line, sizeof line, "%03d %08x %s", game.run.level, unsigned(layout_fingerprint(packed)), words);
  add_level_name_line(line);
  ed.name_cleared = false;
  return true;
}

}  // namespace

void level_editor_write(Game& game) {
  ed.number_entry = false;
  const LevelRule broken = validate_level(game.run.field.map, level_rules_relaxed());
  if (broken != LevelRule::PASSES) {
    level_editor_message(game, level_rule_text(broken));
    return;
  }
  if (game.run.level == 0) {
    level_editor_message(game, "cannot write level 0");
    return;
  }
  const int record = layout_record(game.run.level);
  auto not_saved = [&game](StoreStatus result) {
    log_message("LEVEL %04d NOT SAVED: %s\n", game.run.level, store_status_text(result));
    level_editor_message(game, result == StoreStatus::READ_ONLY    ? "could not write level: store is read-only"
                         : result == StoreStatus::DAMAGED    ? "could not write level: store is damaged"
                         : result == StoreStatus::TEMP_IN_WAY ? "could not write level: levels.new in the way"
                         : result == StoreStatus::BUSY       ? "store busy: another program writes it; try again"
                                                             : "could not write level");
  };
  // No other writer between the look at the old level and the rename.
  StoreStatus result = lock_store(game.store);
  if (result != StoreStatus::OK) {
    not_saved(result);
    return;
  }
  uint8_t old_layout[PACKED_LEVEL_SIZE + 1];
  // A read error counts as an absent record: the write is tried.
  const int old_length = read_record(game.store, record, old_layout, sizeof old_layout);
  if (!alt_held() && old_length > 0) {
    unlock_store(game.store);
    level_editor_message(game, "use alt-w to overwrite existing level");
    return;
  }
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_level(game.run.field.map, packed);
  const bool same_layout = old_length == PACKED_LEVEL_SIZE && std::memcmp(old_layout, packed, PACKED_LEVEL_SIZE) == 0;
  char said[160];   // cut to the line by level_editor_message
  if (same_layout) {
    // Only the words changed: the layout and its best run stay as they are.
    unlock_store(game.store);
    const bool clearing = !ed.name[0] && ed.name_cleared;
    if (!write_words(game, packed)) {
      level_editor_message(game, "could not write the name to levelnames.txt");
      return;
    }
    std::snprintf(said, sizeof said, clearing ? "took the name of level %d out of levelnames.txt"
                                              : "saved the name of level %d in levelnames.txt",
                  game.run.level);
  } else {
    uint8_t movie_bytes[MOVIE_HEADER];
    if (!ed.save_asked && read_record(game.store, movie_record(game.run.level), movie_bytes, MOVIE_HEADER) == MOVIE_HEADER) {
      // The best run was played on the old layout: say what goes before it goes.
      unlock_store(game.store);
      const MovieHeader h = read_movie_header(movie_bytes);
      char warning[160];
      std::snprintf(warning, sizeof warning, "w again deletes the best run of %s (%d points) and saves", h.name,
                    int(h.score));
      ed.save_asked = true;
      level_editor_message(game, warning);
      return;
    }
    // The old movie was played on the old layout: it goes in the same
    // rewrite, so the store never holds the new layout with the old movie.
    bool movie_deleted = false;
    result = write_level_layout(game.store, game.run.level, packed, &movie_deleted);
    unlock_store(game.store);
    if (result != StoreStatus::OK) {
      not_saved(result);
      return;
    }
    const bool words = ed.name[0] != 0;
    const bool words_written = write_words(game, packed);
    std::snprintf(said, sizeof said, "saved level %d%s in %.24s%s", game.run.level,
                  !words ? "" : words_written ? " and its name" : " (not its name)", store_file_name(game),
                  movie_deleted ? ", best run deleted" : "");
  }
  level_editor_message(game, said);
  level_editor_saved(game);
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.save_asked = false;
}
