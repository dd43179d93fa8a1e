// SPDX-License-Identifier: GPL-2.0-or-later
// User directory, data search path, configuration file, player name and log.
#pragma once
#include "base/log.h"
#include "base/paths.h"
#include "media/gfx_sets.h"
#include "media/input.h"

#include <cstddef>
#include "shell/level_store.h"

struct Game;

void config_path(char* out, size_t out_size);
// What came of setting up the user directory, its store and configuration;
// unless READY, standard error and the log say why, and the start ends.
enum class UserFilesSetUp : uint8_t {
  READY,
  NO_USER_DIR,           // the user directory cannot be made
  STORE_PATH_TOO_LONG,   // the store's path does not fit
  STORE_NOT_A_FILE,      // the store is a FIFO, a device or a directory
  STORE_NOT_COPIED,      // no store to copy, or the copy failed
  CONFIG_NOT_A_FILE,     // the configuration is a FIFO, a device or a directory
  CONFIG_NOT_CREATED,    // no configuration, and none could be written
};
// The result in words ("the level store cannot be copied in").
const char* user_files_set_up_text(UserFilesSetUp result);
UserFilesSetUp set_up_user_files(Game& game);
// Sets the defaults, then every usable line of the file over them; a line
// that is missing or cannot be used (a key no key has, a speed that is no
// step, a set name that is not a plain file name, a value too long) keeps
// its default and is noted as repaired. The file is not rewritten.
void read_config();
// Loads and merges the four graphics sets; a set the configuration names
// that does not load is replaced by the shipped one and noted as repaired.
// OK when all loaded, else what came of the one that did not (*failed_set),
// its words in set_load_message().
SetLoad load_configured_sets(int* failed_set);
const char* shipped_set_name(int set);
// The repaired lines: each said on standard error and in the log by
// tell_config_repairs (once a start), and named once in a line for the
// menu's bottom ("BURKRC: DEFAULTS FOR UPKEY HERO"): empty when there were
// none or the line was taken already.
int config_repair_count();
void tell_config_repairs(const char* program = "burrowkin");
void take_config_repair_words(char* out, size_t out_size);
// False when not written; then *status, when given, says why (a FileStatus).
bool write_config(const char* path, FileStatus* status = nullptr);
// Replaces path with the given bytes through path.new and one rename; false
// when the file cannot be replaced safely or written whole, with the reason
// (a FileStatus of base/safe_files.h) in *status when given.
bool replace_file(const char* path, const void* bytes, size_t n, FileStatus* status = nullptr);
void set_default_config();
constexpr int CONFIG_NAME_MAX = 255;   // characters of config_file_name
constexpr int PLAYER_NAME_LEN = 16;
// The user directory's files, by name.
constexpr const char DEFAULT_CONFIG_NAME[] = "burkrc";
constexpr const char PLAYER_NAME_FILE[] = "player.nam";
constexpr const char LEVELS_STORE_NAME[] = "levels.bkl";
constexpr const char MASTERS_STORE_NAME[] = "masters.bkl";   // with -s
extern char config_file_name[CONFIG_NAME_MAX + 1];
extern const char* levels_file_name;   // LEVELS_STORE_NAME, or MASTERS_STORE_NAME with -s
// The pack given with -p (--pack), played instead of the shipped levels; empty without.
extern char pack_option[1024];
extern char player_name[PLAYER_NAME_LEN + 1];   // the extra byte is always 0

void load_player_name();
// OK, or why player.nam could not be written.
FileStatus save_player_name();
// What came of copying a file.
enum class FileCopy : uint8_t {
  OK,
  SOURCE_NOT_OPENED,         // missing, or no regular file
  DESTINATION_NOT_CREATED,   // anything already there, a link least of all
  WRITE_FAILED,              // a short write, or the copy could not be closed
  READ_FAILED,               // a read failed part-way: the copy ends there
};
// The result in words ("the copy could not be written whole").
const char* file_copy_text(FileCopy result);
// Copies source into the new file destination.
FileCopy copy_file(const char* source, const char* destination);
