// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool: shared pieces of the subcommands.
#pragma once
#include <cstdint>
#include <string>

struct Game;

// Exit statuses of every subcommand.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;      // ran, but the result is not the one asked for
constexpr int EXIT_USAGE = 2;       // bad arguments, unreadable or damaged files

// Points the game's store at the store the command works on.
bool use_store(Game& game, const std::string& path);

// Reads the whole store and checks its header and directory. Empty when the
// store is sound, otherwise a message naming the fault. missing is set when
// the file cannot be opened at all.
std::string check_store(const std::string& path, bool* missing);

// The level's 180-byte layout: level 0 is built in, others come from the
// store. False (with a message) when the record is absent or not 180 bytes.
bool read_layout(Game& game, int level, uint8_t* packed, std::string* why);

// "73.12": ticks as the game shows a run's time.
std::string format_ticks(int ticks);

// render LEVEL FILE.png; returns an exit status. A designer's picture also
// shows what play hides (escape ladders, false brick, hidden monsters, starts).
int render_level(Game& game, int level, const std::string& png_path, bool designer);
