// SPDX-License-Identifier: GPL-2.0-or-later
// Test play of the edited layout.
#pragma once
struct Game;

// T: the edited layout checked and played; the editor gets it back after.
void level_test_start(Game& game);
// The test play ends at its next frame, the editor back with the words on
// its line (a quit held back for the unsaved work).
void level_test_end_saying(const char* words);
// The frame mode of a test play: the edited layout played, nothing stored.
void level_test_mode(Game& game);
