// SPDX-License-Identifier: GPL-2.0-or-later
// Words under the field that stay for a while and then go: the level's name
// (on the bottom line) and hint (on the line below it) as a run begins, the
// take-over, a screen capture; and the pause word while frames stand still.
// They are pictures only: nothing of a run depends on them.
#pragma once
#include "shell/notice_state.h"

struct Game;

constexpr int NOTICE_FRAMES = 150;    // about three seconds at normal speed
constexpr const char* PAUSE_WORDS = "PAUSED - PRESS P";

// Shows text (cut to NOTICE_WIDTH) centred on the bottom line for frames
// frames. In a run the run's own bottom line comes back after it; elsewhere
// what was under the words.
void notice_show(Game& game, const char* text, int frames);
// The current level's name and hint, when it has them, for a run just begun
// (and again on the key for it): the hint in pages of two lines.
void notice_level(Game& game);
// Once a frame: counts down, turns the hint's pages, puts things back.
// A notice ends without a trace when its mode or its run has ended.
void notice_step(Game& game);
// Forgets the notice and the pause word without drawing (the screen is
// being redrawn, or the program starts over).
void notice_cancel(Game& game);
// The pause words, with the level's name and the first page of its hint
// while a run is paused: drawn when paused turns true, what was under them
// put back when it turns false. Called by the frame's wait as often as it likes.
void notice_pause(Game& game, bool paused);
// A player's file that could not be written, said where the player looks on
// a screen that stays until a key (the tally, the menu): what, centred on the
// line at y, and why on the line below it (in the font's capitals, on a
// second line when long); both in the log as well.
void tell_not_saved(int y, const char* what, const char* why_format, ...)
    __attribute__((format(printf, 3, 4)));
// The hint page shown now (its lines joined by a blank), and frames the
// notice still has (tests).
const char* notice_hint_page(const Game& game);
int notice_frames_left(const Game& game);
