// SPDX-License-Identifier: GPL-2.0-or-later
// Level names and one-line hints, read from "levelnames.txt": the game's own
// in the data directories, then the player's in the user directory, whose
// lines win. A line is
//
//   NNN LAYOUT Name: hint
//
// with NNN the level (1 to 400) and LAYOUT the layout_fingerprint of the
// layout the words were written for, in 8 hex digits, or "-" for whatever
// layout the level has. A name written for one layout is not shown for
// another, so a shipped level changed in the editor loses its shipped name.
// Lines starting with '#' and lines that do not read are skipped.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LEVEL_NAME_MAX = 31;
constexpr int LEVEL_HINT_MAX = 239;
constexpr const char* LEVEL_NAMES_FILE = "levelnames.txt";

// FNV-1a over the 180 bytes of a packed layout.
uint32_t layout_fingerprint(const uint8_t* packed);

// The words of a level text whose first line is "; Name: hint" (a comment
// with a colon): 1 with "Name: hint" in out, 0 when it has none, -1 when
// the name or hint is too long (why says which).
int level_text_words(const char* text, char* out, size_t out_size, const char** why);
// Sets level n's line in the names file at path to the fingerprint of the
// packed layout and the words (empty words: no line), keeping every other line. False when the
// file cannot be read or replaced (it is then left as it was).
bool write_level_name(const char* path, int level, const uint8_t* packed, const char* words);

// Forgets every name, then reads the files. Returns how many levels got one.
int read_level_names();
// The same with the names file beside the given store in place of the
// player's (the tool's --store, a pack).
int read_level_names_beside(const char* store_path);
// Reads the names again when a file they came from has changed since (the
// tool imported a level while the game runs); true when it did.
bool refresh_level_names();
// Where read_level_names reads: the game's own list and the player's file
// (null, at start), or only the file beside the store given (a pack).
void set_level_names_source(const char* store_path);
// The names file beside a store: levelnames.txt in the store's directory.
// False when it would not fit.
bool names_path_beside(const char* store_path, char* out, size_t out_size);
// Takes one line of the file format; false when it does not read.
bool add_level_name_line(const char* line);
void clear_level_names();
// Forgets level n's words (not the files').
void forget_level_name(int level);

// The name and hint of level n when it has the packed layout given; null
// when it has none (the hint may be null while the name is not).
const char* level_name(int level, const uint8_t* packed);
const char* level_hint(int level, const uint8_t* packed);
