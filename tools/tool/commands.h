// SPDX-License-Identifier: GPL-2.0-or-later
// The tool's commands, and the helpers they share.
#pragma once

#include "tools/tool/args.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct Game;

bool parse_level(const std::string& text, bool allow_zero, int* level);

// Sound store, or a message and false. A store that does not exist is
// accepted when allow_missing is set (level 0 needs none).
bool open_store(Game& game, const Args& a, bool allow_missing, bool* missing_out = nullptr);

// Text to the named file, or to standard output without one; an exit status.
int write_text(const std::string* path, const char* text, size_t n);

// The level named by a command's first argument (0 to 400), with its store
// opened and its layout read. Gives -1 to go on, or the exit status.
int open_level(Game& game, const Args& a, int* level, uint8_t* packed);

// Each gives the exit status.
int cmd_list(const Args& a);
int cmd_export(const Args& a);
int cmd_import(const Args& a);
int cmd_replay(const Args& a);
int cmd_verify(const Args& a);
int cmd_pack(const Args& a);
int cmd_track(const Args& a);
int cmd_movie(const Args& a);
int cmd_render(const Args& a);
int cmd_solve(const Args& a);
