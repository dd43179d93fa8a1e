// SPDX-License-Identifier: GPL-2.0-or-later
// Level packs: a level store of someone's levels, with their names, hints
// and masters, that a player opens beside the shipped levels.
//
// A pack file is a sound level store whose records are followed by
//
//   BURKWORDS
//   001 1a2b3c4d Name: hint        the lines of levelnames.txt
//
// Opening one copies it, once, into the player's own place,
// ~/.burrowkin/burk/packs/NAME/levels.bkl, with its words in levelnames.txt
// beside it: the player's runs go into that copy, the pack file is never
// written, and the pack's masters stay in it.
#pragma once
#include "shell/pack_state.h"

#include <cstddef>
#include <cstdint>

struct Game;

constexpr char PACK_WORDS_MAGIC[] = "BURKWORDS\n";
constexpr int PACK_LIST_MAX = 32;
constexpr size_t PACK_WORDS_MAX = 128 * 1024;

// The words after a pack's records into out (ended): their length, 0 when
// it has none, or -1 when the file is no sound store or they do not fit.
long read_pack_words(const char* pack_path, char* out, size_t out_size);
// Appends the words to the store at path, which becomes a pack. False when
// it cannot be written whole.
bool append_pack_words(const char* pack_path, const char* text, size_t n);

// The pack's name: its file name without ".bkl", letters, digits, '-' and
// '_' only. False (why says) when the file name gives none.
bool pack_name_of(const char* pack_path, char* name, size_t name_size, const char** why);

// What came of opening a pack; why then says it in full, with the file.
enum class PackOpen : uint8_t {
  OK,
  BAD_NAME,        // its file name gives no pack name
  NOT_SOUND,       // the pack, or the player's copy of it, is no sound store
  PATH_TOO_LONG,   // the path of its copy does not fit
  UNREADABLE,
  NAME_TAKEN,      // another pack of this name was opened before
  NO_DIRECTORY,    // its directory cannot be made
  WORDS_DAMAGED,   // its names and hints are damaged or too long
  NOT_WRITTEN,     // its names, its sum or its copy could not be written
  NO_SUCH_PACK,    // none of that name was opened before
};
// The result in words ("the pack's copy could not be written").
const char* pack_open_text(PackOpen result);
// Plays the pack from now on (its copy made at the first opening); the
// level names are its own.
PackOpen open_pack(Game& game, const char* pack_path, char* why, size_t why_size);
// Opens a pack the player opened before, by name.
PackOpen reopen_pack(Game& game, const char* name, char* why, size_t why_size);
// Back to the shipped levels (the store of set_up_user_files).
void open_shipped_levels(Game& game);
// The pack being played, or null for the shipped levels.
const char* current_pack(const Game& game);
// The names of the packs opened before and of those the player put into
// ~/.burrowkin/burk/packs/ as NAME.bkl (in name order), at most max.
int list_packs(char names[][PACK_NAME_MAX + 1], int max);
// The level chooser's key for level sets: the shipped levels, then each
// pack of list_packs in turn; a pack that does not open is passed over (and
// logged). OK, or what came of the last one passed over when none after it
// opened: then the shipped levels are played, and why says it.
PackOpen next_level_set(Game& game, char* why, size_t why_size);
