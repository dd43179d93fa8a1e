// SPDX-License-Identifier: GPL-2.0-or-later
// The player's own directory, ~/.burrowkin: the burrowkin command starts the
// game there, so the store, configuration, name, log and captures stay
// together whatever directory the player starts from; burrowkin-tool looks
// there for the player's store and graphics sets.
#pragma once
#include <cstddef>

constexpr const char PLAYER_DIR_NAME[] = ".burrowkin";

// $HOME/.burrowkin (the password entry's home when HOME is unset or empty).
// False, with the reason in why, when there is no home or the path is too long.
bool player_dir_path(char* out, size_t out_size, char* why, size_t why_size);

// Creates the directory with mode 0700 when it is missing. False, with the
// path and the reason in why, when it cannot be made, is no directory or
// cannot be written.
bool make_player_dir(const char* path, char* why, size_t why_size);
