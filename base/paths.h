// SPDX-License-Identifier: GPL-2.0-or-later
// Where the game's files are: the user directory and the data search path.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PATH_SIZE = 1024;

// n = 0: the file in the user directory; n >= 1: in the n-th data directory.
// False when there is no n-th directory (or the path does not fit).
bool build_path(char* out, size_t out_size, const char* name, int n);
// The base of the user directory ("." unless a tool points it elsewhere):
// the user directory is base/burk. False, changing nothing, when the base
// is too long to leave room for the file names.
bool set_user_base(const char* base);
// Every path build_path gives for name from n = first on, in search order, ", " between them
// (cut to fit), for messages that say where a file was looked for.
void describe_search(const char* name, int first, char* out, size_t out_size);
// name in the user directory, as snprintf gives it (cut to fit out).
int user_path(char* out, size_t out_size, const char* name);
// The user directory itself, as snprintf gives it.
int user_dir_path(char* out, size_t out_size);
// Whether name is a plain file name that build_path keeps inside the user
// and data directories: 1 to max_length bytes, no '/', not led by a dot
// (so neither ".." nor a hidden file), no control bytes.
enum class NameFault : uint8_t { NONE, EMPTY, TOO_LONG, LEADING_DOT, HAS_SLASH, CONTROL_CHARACTER };
// The fault in words, said of the name ("has a '/' in it").
const char* name_fault_text(NameFault fault);
NameFault plain_file_name_fault(const char* name, size_t max_length);
