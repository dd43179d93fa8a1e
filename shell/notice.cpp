// SPDX-License-Identifier: GPL-2.0-or-later
// Words under the field that come and go.
#include "shell/notice.h"

#include "base/log.h"
#include "media/display.h"
#include "media/text.h"
#include "view/draw.h"
#include "play/field.h"
#include "shell/level_names.h"
#include "shell/game_run.h"
#include "shell/mode_table.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Shows words below the field for a number of frames and then puts back what was there. A notice
// is set up by begin, drawn by its caller and counted down by notice_step, which also turns the
// pages of a level's hint. Within a run the line is redrawn at the end; elsewhere a saved picture
// of the pixels is copied back. The pause display keeps a picture of its own, and tell_not_saved
// draws directly without using the notice state.
constexpr int WORDS_X = 320 - 8 * (NOTICE_WIDTH / 2);
constexpr int WORDS_W = 8 * NOTICE_WIDTH;
constexpr int TEXT_H = NOTICE_TEXT_H;
constexpr int PAGE_FRAMES_BASE = 100;   // a page stays this long, plus
constexpr int PAGE_FRAMES_PER_CHAR = 3; // this much per character on it

using Under = NoticeUnder;
using Notice = NoticeWords;

// saved becomes true after the last row, so a copy broken off halfway is not put back later.
void save_under_words(Under& u) {
  u.saved = false;
  if (!screen) return;
  for (int r = 0; r < TEXT_H; ++r) {
    const uint8_t* row = screen_row(NOTICE_Y + r);
    if (!row) return;
    memcpy(u.pixels[r], row + WORDS_X, WORDS_W);
  }
  u.saved = true;
}

void restore_under_words(Under& u) {
  if (!u.saved || !screen) return;
  // Cleared before copying: a picture is put back at most once.
  u.saved = false;
  for (int r = 0; r < TEXT_H; ++r) {
    uint8_t* row = screen_row(NOTICE_Y + r);
    if (!row) return;
    memcpy(row + WORDS_X, u.pixels[r], WORDS_W);
  }
  update_rect(WORDS_X, NOTICE_Y, WORDS_W, TEXT_H);
}

void draw_words(const char* text) {
  char line[NOTICE_WIDTH + 1];
  memset(line, ' ', NOTICE_WIDTH);
  line[NOTICE_WIDTH] = 0;
  text_y = NOTICE_Y;
  // A full line of blanks goes first, so that a shorter text leaves nothing of a longer one beside
  // it. text_y is set again below because draw_centred_line moves it.
  draw_centred_line(line);
  snprintf(line, sizeof line, "%.*s", NOTICE_WIDTH, text);
  text_y = NOTICE_Y;
  draw_centred_line(line);
  update_rect(WORDS_X, NOTICE_Y, WORDS_W, TEXT_H);
}

void wipe_hint_line(Game& game) {
  char blank[SCREEN_WIDTH / 8 + 1];
  memset(blank, ' ', sizeof blank - 1);
  blank[sizeof blank - 1] = 0;
  for (int k = 0; k < HINT_LINES; ++k) draw_text(blank, 0, HINT_Y + 12 * k, white_index);
  // The icons of the bottom line reach into the first line.
  if (game.run.active && !game.modal.step) redraw_icons();
  update_rect(0, NOTICE_Y - 4, SCREEN_WIDTH, SCREEN_HEIGHT - (NOTICE_Y - 4));
}

// The line of the hint that starts at `at`: whole words up to HINT_WIDTH.
int page_length_at(const char* hint, int at) {
  int rest = static_cast<int>(strlen(hint + at));
  if (rest <= HINT_WIDTH) return rest;
  // Starts at the character just past the width, so a word that ends exactly there stays whole. A
  // single word longer than the line is cut at HINT_WIDTH.
  int cut = HINT_WIDTH;
  while (cut > 0 && hint[at + cut] != ' ') --cut;
  return cut > 0 ? cut : HINT_WIDTH;
}

// Skips the blanks at the break, so the next line begins with a word.
int next_page_at(const char* hint, int at, int length) {
  at += length;
  while (hint[at] == ' ') ++at;
  return at;
}

// A page of 40 characters stays 100 + 3 * 40 = 220 frames.
int page_frames(int length) { return PAGE_FRAMES_BASE + PAGE_FRAMES_PER_CHAR * length; }

// Where the page of up to HINT_LINES lines that starts at `at` ends.
int page_end_at(const char* hint, int at) {
  // Takes the same steps as draw_hint_lines, so the page ends where the drawing stops. At least
  // one character is used up while text is left, which lets notice_level's loop over the pages
  // end.
  for (int k = 0; k < HINT_LINES && hint[at]; ++k) at = next_page_at(hint, at, page_length_at(hint, at));
  return at;
}

// Draws the page from at to end centred line by line, from HINT_Y down.
void draw_hint_lines(const char* hint, int at, int end) {
  for (int k = 0; k < HINT_LINES && at < end && hint[at]; ++k) {
    int n = page_length_at(hint, at);
    char line[HINT_WIDTH + 1];
    snprintf(line, sizeof line, "%.*s", n, hint + at);
    // Half the length is rounded up to keep x on a multiple of 8: five characters start at 320 -
    // 24 = 296.
    draw_text(line, 320 - 8 * ((n + 1) / 2), HINT_Y + 12 * k, white_index);
    at = next_page_at(hint, at, n);
  }
  update_rect(0, HINT_Y, SCREEN_WIDTH, 12 * HINT_LINES);
}

void draw_hint_page(Game& game) {
  Notice& notice = game.notice.words;
  wipe_hint_line(game);
  draw_hint_lines(notice.hint, notice.page_at, notice.page_end);
}

// The level's name and hint as the font shows them; false without a name.
bool level_words(Game& game, char* name, size_t name_size, char* hint, size_t hint_size) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_level(game.run.field.stored_layout, packed);
  const char* words = level_name(game.run.level, packed);
  if (!words) return false;
  font_text(name, name_size, words);
  font_text(hint, hint_size, level_hint(game.run.level, packed));
  return true;
}

// Replaces the current notice. It must run before the new words are drawn, or the saved picture
// would contain them.
void begin(Game& game, int frames) {
  Notice& notice = game.notice.words;
  // A notice shown over another one outside a run keeps the first one's
  // picture of what lies under them both.
  bool keep_under = notice.frames_left > 0 && !notice.in_run && notice.mode == mode_now(game) &&
                    notice.modal == game.modal.step;
  // Has to come before the reset, which forgets that there was a hint to wipe.
  if (notice.frames_left > 0 && notice.hint[0] && notice.in_run) wipe_hint_line(game);
  Under under = notice.under;
  notice = Notice{};
  if (keep_under) notice.under = under;
  notice.frames_left = frames;
  notice.mode = mode_now(game);
  notice.modal = game.modal.step;
  // Over a modal screen the words cover that screen, not the run's line.
  notice.in_run = game.run.active && !game.modal.step;
  // A run needs no picture: notice_step draws its bottom line anew.
  if (!notice.in_run && !notice.under.saved) save_under_words(notice.under);
}

}  // namespace

void notice_show(Game& game, const char* text, int frames) {
  if (frames <= 0 || !text) return;
  begin(game, frames);
  draw_words(text);
}

void notice_level(Game& game) {
  Notice& notice = game.notice.words;
  refresh_level_names();   // words imported while the game runs show at once
  // Whatever the last run showed ends with it.
  if (notice.frames_left > 0 && notice.in_run && notice.hint[0]) wipe_hint_line(game);
  // Also leaves no notice behind when the level turns out to have no name.
  notice = Notice{};
  char shown[LEVEL_NAME_MAX + 1], hint[LEVEL_HINT_MAX + 1];
  if (!level_words(game, shown, sizeof shown, hint, sizeof hint)) return;
  int frames = NOTICE_FRAMES;
  if (hint[0]) {
    frames = 0;
    for (int at = 0; hint[at];) {
      int end = page_end_at(hint, at);
      // The total is the sum of the page times: pages of 100 and 40 characters take 400 + 220 =
      // 620 frames. So the last page runs out together with the notice.
      frames += page_frames(end - at);
      at = end;
    }
  }
  begin(game, frames);
  draw_words(shown);
  if (!hint[0] || !notice.in_run) return;
  // begin has emptied the notice, so the hint and its page state can't be set earlier.
  memcpy(notice.hint, hint, sizeof hint);
  notice.page_at = 0;
  notice.page_end = page_end_at(notice.hint, 0);
  notice.page_frames_left = page_frames(notice.page_end);
  draw_hint_page(game);
}

// Each call takes one frame off the notice and off its current page.
void notice_step(Game& game) {
  Notice& notice = game.notice.words;
  if (notice.frames_left <= 0) return;
  // The notice is dropped without drawing: putting the saved pixels back would paint the old
  // screen over the new one.
  if (notice.mode != mode_now(game) || notice.modal != game.modal.step ||
      notice.in_run != (game.run.active && !game.modal.step)) {
    notice = Notice{};   // its screen is gone
    return;
  }
  if (notice.hint[0] && --notice.page_frames_left <= 0) {
    notice.page_at = notice.page_end;
    notice.page_end = page_end_at(notice.hint, notice.page_at);
    notice.page_frames_left = page_frames(notice.page_end - notice.page_at);
    // After the last page both ends are equal and nothing is drawn; the hint is wiped below when
    // the notice ends.
    if (notice.page_end > notice.page_at) draw_hint_page(game);
  }
  if (--notice.frames_left > 0) return;
  if (notice.in_run) {
    draw_words("");
    draw_bottom_line(game.run, nullptr);
    update_rect(WORDS_X, NOTICE_Y, WORDS_W, TEXT_H);
    if (notice.hint[0]) wipe_hint_line(game);
  } else {
    restore_under_words(notice.under);
  }
  notice = Notice{};
}

// Forgets the notice and the pause display but draws nothing, so their words stay until something
// else covers them.
void notice_cancel(Game& game) {
  Notice& notice = game.notice.words;
  notice = Notice{};
  game.notice.pause_shown = false;
  game.notice.pause_under.saved = false;
}

// Acts on a change alone, so repeated calls with the same state do nothing. The picture spans the
// full width and PAUSE_H rows and includes a notice showing there, which comes back when the pause
// ends.
void notice_pause(Game& game, bool now_paused) {
  if (now_paused == game.notice.pause_shown) return;
  game.notice.pause_shown = now_paused;
  if (!now_paused) {
    if (!game.notice.pause_under.saved || !screen) return;
    game.notice.pause_under.saved = false;
    for (int r = 0; r < PAUSE_H; ++r) {
      uint8_t* row = screen_row(NOTICE_Y + r);
      if (!row) return;
      memcpy(row, game.notice.pause_under.pixels[r], SCREEN_WIDTH);
    }
    update_rect(0, NOTICE_Y, SCREEN_WIDTH, PAUSE_H);
    return;
  }
  game.notice.pause_under.saved = false;
  if (screen) {
    for (int r = 0; r < PAUSE_H; ++r) {
      const uint8_t* row = screen_row(NOTICE_Y + r);
      if (!row) break;
      memcpy(game.notice.pause_under.pixels[r], row, SCREEN_WIDTH);
      // True just when the last row has been copied, as a missing row leaves the loop early.
      game.notice.pause_under.saved = r == PAUSE_H - 1;
    }
  }
  // A paused run shows what its level asks of the player.
  char name[LEVEL_NAME_MAX + 1], hint[LEVEL_HINT_MAX + 1];
  if (!game.run.active || !level_words(game, name, sizeof name, hint, sizeof hint)) {
    draw_words(PAUSE_WORDS);
    return;
  }
  char blank[SCREEN_WIDTH / 8 + 1];
  memset(blank, ' ', sizeof blank - 1);
  blank[sizeof blank - 1] = 0;
  // Blanks the lines directly, as wipe_hint_line may also redraw the icons. This has to come
  // before the words are drawn.
  for (int k = 0; k < HINT_LINES; ++k) draw_text(blank, 0, HINT_Y + 12 * k, white_index);
  draw_words(name);
  // Set to end 32 pixels before the right edge, beside the centred name.
  draw_text(PAUSE_WORDS, SCREEN_WIDTH - 32 - 8 * int(strlen(PAUSE_WORDS)), NOTICE_Y, white_index);
  // The first page alone; a paused hint doesn't turn its pages.
  draw_hint_lines(hint, 0, page_end_at(hint, 0));
  update_rect(0, NOTICE_Y, SCREEN_WIDTH, PAUSE_H);
}

// Logs the reason as formatted, then shows it in the font's characters and in capitals below what,
// from y down. Text beyond two lines is left off the screen.
void tell_not_saved(int y, const char* what, const char* why_format, ...) {
  char why[2 * HINT_WIDTH + 1];
  va_list args;
  va_start(args, why_format);
  vsnprintf(why, sizeof why, why_format, args);
  va_end(args);
  log_message("%s %s\n", what, why);
  char shown[sizeof why];
  font_text(shown, sizeof shown, why);
  // toupper is undefined for negative values, which a plain char can have.
  for (char* p = shown; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  text_y = y;
  draw_centred_line(what);
  for (int at = 0, lines = 0; shown[at] && lines < 2; ++lines) {
    int n = page_length_at(shown, at);
    char line[HINT_WIDTH + 1];
    snprintf(line, sizeof line, "%.*s", n, shown + at);
    draw_centred_line(line);
    at = next_page_at(shown, at, n);
  }
  // draw_centred_line has moved text_y down with each line, so the difference is the height drawn.
  update_rect(0, y, SCREEN_WIDTH, text_y - y);
}

// The page is built in a static buffer, so the next call that finds a hint overwrites it; copy it
// to keep it.
const char* notice_hint_page(const Game& game) {
  const Notice& notice = game.notice.words;
  static char page[HINT_LINES * (HINT_WIDTH + 1)];
  if (notice.frames_left <= 0 || !notice.hint[0]) return "";
  snprintf(page, sizeof page, "%.*s", notice.page_end - notice.page_at, notice.hint + notice.page_at);
  // page_end lies behind the blanks skipped at the break, so they are trimmed here.
  int n = static_cast<int>(strlen(page));
  while (n > 0 && page[n - 1] == ' ') page[--n] = 0;
  return page;
}

int notice_frames_left(const Game& game) { return game.notice.words.frames_left; }
