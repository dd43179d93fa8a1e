// SPDX-License-Identifier: GPL-2.0-or-later
// The animator's saving of sets and its watch over work not yet saved.
#pragma once
struct Game;

// The sets as loaded next are taken as the saved ones.
void saving_forget_kept();
// On entering: the sets as first seen are the saved ones; the warning may be said again.
void saving_enter();
// Set k as it is now counts as saved.
void saving_keep_set(int k);
// Unsaved work is pointed out once; true when this call held the leaving back.
bool saving_ask_before_leaving(const char* words);
// The warning due at the end of the frame, or nullptr; taking it clears it.
const char* saving_take_words();
// Shift+S: writes the current set and says how it went.
void saving_save_set(Game& game);
