// SPDX-License-Identifier: GPL-2.0-or-later
// What a game's notice holds: the words under the field shown now and how
// long they stay, what they and the pause words cover. A Game holds one;
// shell/notice.h shows, steps and ends them.
#pragma once
#include "media/canvas.h"
#include "shell/level_names.h"
#include "shell/mode.h"

#include <cstdint>

struct Game;

constexpr int NOTICE_WIDTH = 32;      // characters of the centred bottom words
constexpr int NOTICE_Y = 444;         // the bottom line
constexpr int HINT_Y = 456;           // the hint's first line, under the bottom line
constexpr int HINT_LINES = 2;         // lines of one page of the hint, 12 pixels apart
constexpr int HINT_WIDTH = 80;        // characters of a line of the hint
constexpr int NOTICE_TEXT_H = 12;     // pixels of a line of words

// A strip of the screen under the bottom words, kept to be put back.
struct NoticeUnder {
  bool saved;
  uint8_t pixels[NOTICE_TEXT_H][8 * NOTICE_WIDTH];
};

struct NoticeWords {
  int frames_left;               // 0: no notice
  Mode mode;                     // the notice belongs to this mode, this modal
  void (*modal)(Game& game);     // screen (or none) and,
  bool in_run;                   // when set, to the run then going on
  NoticeUnder under;             // outside a run: what the words cover
  char hint[LEVEL_HINT_MAX + 1];
  int page_at;                   // where the page shown now starts in hint
  int page_end;                  // and where the next one starts
  int page_frames_left;
};

// What the pause covers: the bottom line and the hint's lines.
constexpr int PAUSE_H = SCREEN_HEIGHT - NOTICE_Y;
static_assert(HINT_Y + NOTICE_TEXT_H * HINT_LINES <= SCREEN_HEIGHT, "the hint's lines fit under the field");
static_assert(HINT_WIDTH * 8 <= SCREEN_WIDTH, "a line of the hint fits the screen");
struct PauseUnder {
  bool saved;
  uint8_t pixels[PAUSE_H][SCREEN_WIDTH];
};

struct NoticeState {
  NoticeWords words;
  PauseUnder pause_under;
  bool pause_shown;
};
