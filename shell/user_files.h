// SPDX-License-Identifier: GPL-2.0-or-later
// User directory, data search path, configuration file, player name and log.
#pragma once
#include <cstddef>

constexpr int PATH_SIZE = 1024;
constexpr int SET_NAME_MAX = 255;

extern char levels_path[PATH_SIZE];
extern char levels_temp_path[PATH_SIZE];
extern char set_file_names[4][SET_NAME_MAX + 1];
extern int up_key, down_key, left_key, right_key, dig_left_key, dig_right_key;

// n = 0: the file in the user directory; n >= 1: in the n-th data directory.
// False when there is no n-th directory (or the path does not fit).
bool build_path(char* out, size_t out_size, const char* name, int n);
void config_path(char* out, size_t out_size);
// The base of the user directory ("." unless a tool points it elsewhere):
// the user directory is base/burk. False, changing nothing, when the base
// is too long to leave room for the file names.
bool set_user_base(const char* base);
// Every path build_path gives for name from n = first on, in search order, ", " between them
// (cut to fit), for messages that say where a file was looked for.
void describe_search(const char* name, int first, char* out, size_t out_size);
void set_up_user_files();
void read_config();
bool write_config(const char* path);
void set_default_config();
void load_player_name();
void save_player_name();
// 0 copied; -1 source not opened; -2 destination not created; -3 short
// write; -4 a read failed part-way (the copy ends there).
int copy_file(const char* source, const char* destination);
constexpr int COPY_READ_ERROR = -4;
// Appends to BURKINFO.LOG, opened (emptied) by the first message of a run.
// Messages longer than LOG_LINE_SIZE - 1 are cut and end in "...".
constexpr int LOG_LINE_SIZE = 2 * PATH_SIZE + 128;
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes the log, so the next message starts a fresh one (tests).
void close_log();
// No log from here on: the tool reports on its own output instead.
void disable_log();
