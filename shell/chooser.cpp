// SPDX-License-Identifier: GPL-2.0-or-later
// The level chooser.
#include "shell/chooser.h"

#include "media/canvas.h"
#include "media/display.h"
#include "media/input.h"
#include "media/text.h"
#include "view/draw.h"
#include "view/layout_picture.h"
#include "play/field.h"
#include "shell/level_names.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Rounded up, so a last page that is only partly filled still counts; read_page leaves its unused
// slots at level 0.
constexpr int PAGES = (LEVEL_COUNT + CHOOSER_PAGE - 1) / CHOOSER_PAGE;
constexpr int PICTURE_W = 24 * FIELD_COLUMNS / LAYOUT_PICTURE_DIVISOR;
constexpr int PICTURE_H = 24 * FIELD_ROWS / LAYOUT_PICTURE_DIVISOR;
constexpr int SLOT_W = CHOOSER_PITCH;
constexpr int TEXT_CHARS = 19;   // characters of a slot's line
constexpr int HEADER_Y = 8;
constexpr int FOOTER_Y = 450;   // two lines: the keys, or a word about the last one
// The 48 covers the words under a picture: lines start 6, 20 and 34 pixels below it, 14 apart, so
// the third ends at 48. slot_at uses the same 48.
static_assert(chooser_picture_y(CHOOSER_PAGE - 1) + PICTURE_H + 48 <= FOOTER_Y, "the slots end above the footer");
static_assert(FOOTER_Y + 14 + 12 <= SCREEN_HEIGHT, "the footer's two lines fit");
static_assert(chooser_picture_x(CHOOSER_COLUMNS - 1) + PICTURE_W + 3 <= SCREEN_WIDTH, "four framed pictures a row");
static_assert(chooser_picture_x(CHOOSER_COLUMNS - 1) - 4 + 8 * TEXT_CHARS <= SCREEN_WIDTH, "and their words");
static_assert(8 * TEXT_CHARS <= CHOOSER_PITCH, "words of one column stop short of the next");

// One level of the page, as the store had it when the page was read.
struct Slot {
  int level;        // 0: past the last level
  bool has_layout;
  bool passed;      // a movie is stored
  int32_t score;
  // Shown as seconds and leftover ticks, 60 to the second: 754 ticks give 12.34, where 34 is ticks
  // and not hundredths.
  int ticks;
  char name[LEVEL_NAME_MAX + 1];
  uint8_t packed[PACKED_LEVEL_SIZE];
};

// The state of the open chooser. Keys and clicks change selected and page through select_level,
// which keeps the two in step; the slots follow only when read_page next runs, from draw_page or
// selected_slot.
struct Chooser {
  int selected;      // 1..LEVEL_COUNT
  int page;          // 0..PAGES-1; read into slots
  int page_read;     // the page in slots, -1 none
  Slot slots[CHOOSER_PAGE];
  // Three digits and the ending zero.
  char typed[4];     // the number being typed
  char said[81];     // a word about the last key, under the slots
  ChooserDone done;
};
Chooser chooser;
ChooserSource source;
bool source_set;   // false: the store in use, levels from 201 the player's own

// Puts the bytes together unsigned, lowest first, so the top byte can reach the sign bit without a
// signed shift: 10 27 00 00 in hex gives 10000.
int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The page's levels from the store, opened once for them all.
void read_page(Game& game) {
  if (chooser.page_read == chooser.page) return;
  // Marked as read before the store is opened, so a store that fails to open is not tried again at
  // every redraw; its slots keep their numbers but have no layout.
  chooser.page_read = chooser.page;
  StoreReader reader{};
  const bool open = open_store_reader(&reader, chooser_source(game).store) == StoreStatus::OK;
  for (int i = 0; i < CHOOSER_PAGE; ++i) {
    Slot& s = chooser.slots[i];
    // Clears what the previous page left here; each early continue below relies on it.
    s = Slot{};
    int level = chooser.page * CHOOSER_PAGE + i + 1;
    if (level > LEVEL_COUNT) continue;
    s.level = level;
    if (!open) continue;
    uint8_t packed[PACKED_LEVEL_SIZE + 1];
    // Only a record of exactly this size counts as a layout. A level without one is never looked
    // up for a movie, so it cannot be passed.
    s.has_layout = reader_record(reader, layout_record(level), packed, sizeof packed) == PACKED_LEVEL_SIZE;
    if (!s.has_layout) continue;
    memcpy(s.packed, packed, PACKED_LEVEL_SIZE);
    // One buffer for all levels, static to stay off the stack. The next level overwrites it, so
    // score and ticks are taken out at once.
    static uint8_t movie[MOVIE_CAPACITY];
    int length = reader_record(reader, movie_record(level), movie, MOVIE_CAPACITY);
    // The score is the first four bytes of the movie; anything shorter than a header leaves the
    // level not passed.
    if (length >= MOVIE_HEADER) {
      s.passed = true;
      s.score = le32(movie);
      s.ticks = movie_ticks(movie, length);
    }
    const char* name = level_name(level, s.packed);
    font_text(s.name, sizeof s.name, name ? name : "");
  }
  if (open) close_store_reader(&reader);
}

void draw_page(Game& game) {
  read_page(game);
  clear_screen();
  char line[96];
  const ChooserSource& from = chooser_source(game);
  const int own_from = from.own_from;
  snprintf(line, sizeof line, "%s - PAGE %02d OF %02d - LEVEL: %s~", from.title, chooser.page + 1, PAGES,
           chooser.typed);
  draw_text(line, 8, HEADER_Y, white_index);
  for (int i = 0; i < CHOOSER_PAGE; ++i) {
    const Slot& s = chooser.slots[i];
    if (!s.level) continue;
    const int x = chooser_picture_x(i), y = chooser_picture_y(i);
    if (s.has_layout) draw_layout_picture(s.packed, x, y);
    if (s.level == chooser.selected) {
      frame_rect(x - 3, y - 3, PICTURE_W + 6, PICTURE_H + 6, COLOUR_WHITE);
      frame_rect(x - 2, y - 2, PICTURE_W + 4, PICTURE_H + 4, COLOUR_WHITE);
    }
    // The name after the number, its rest on the next line, cut at a word.
    int first = static_cast<int>(strlen(s.name));
    // The number and its space take 4 of the 19 characters, leaving 15 for the name. THE LONG WAY
    // HOME has 17: the search goes back from 15 to the space at 12, so THE LONG WAY stays and HOME
    // goes below.
    if (first > TEXT_CHARS - 4) {
      first = TEXT_CHARS - 4;
      while (first > 0 && s.name[first] != ' ') --first;
      // No space to cut at: the word is split after 15 characters.
      if (first == 0) first = TEXT_CHARS - 4;
    }
    snprintf(line, sizeof line, "%03d %.*s", s.level, first, s.name);
    draw_text(line, x - 4, y + PICTURE_H + 6, white_index);
    const char* rest = s.name + first;
    while (*rest == ' ') ++rest;
    snprintf(line, sizeof line, "    %.*s", TEXT_CHARS - 4, rest);
    draw_text(line, x - 4, y + PICTURE_H + 20, white_index);
    if (!s.has_layout)
      snprintf(line, sizeof line, "%s", own_from && s.level >= own_from ? "FREE FOR YOUR OWN" : "NO LEVEL");
    else if (s.passed)
      snprintf(line, sizeof line, "* %05d %4d.%02d", s.score, s.ticks / 60, s.ticks % 60);
    else
      snprintf(line, sizeof line, "%s", own_from && s.level >= own_from ? "YOUR OWN, NOT PASSED" : "NOT PASSED");
    // Keeps the line within the slot's width; line is much longer than this index, so the write is
    // in bounds for short words too.
    line[TEXT_CHARS] = 0;
    // The result moves up to the second line when the name left nothing for it.
    draw_text(line, x - 4, y + PICTURE_H + (rest[0] ? 34 : 20), white_index);
  }
  text_y = FOOTER_Y;
  draw_centred_line(chooser.said[0] ? chooser.said : "ARROWS, PAGE UP/DOWN, A NUMBER: PICK  RETURN, CLICK: PLAY  TAB: LEVEL SET");
  text_y = FOOTER_Y + 14;
  draw_centred_line("D, RIGHT CLICK: DEMONSTRATION  * PASSED: BEST SCORE, TIME  ESC: BACK");
  update_screen();
}

// Accepts any number and clamps it, so callers can add a step without checking: Home subtracts
// LEVEL_COUNT and lands on 1. It neither reads nor draws; the caller redraws.
void select_level(int level) {
  if (level < 1) level = 1;
  if (level > LEVEL_COUNT) level = LEVEL_COUNT;
  chooser.selected = level;
  chooser.page = (level - 1) / CHOOSER_PAGE;
}

const Slot* selected_slot(Game& game) {
  // A key handled earlier in the same step may have turned the page without a redraw, so the slots
  // could still hold the old one.
  read_page(game);
  for (const Slot& s : chooser.slots)
    if (s.level == chooser.selected) return &s;
  return nullptr;
}

// The chooser is closed and the cursor hidden before the callback runs, so the callback is free to
// open the chooser again. Cancelling passes level 0.
void finish(Game& game, Chosen how, int level) {
  close_modal(game);
  SDL_ShowCursor(SDL_DISABLE);
  if (chooser.done) chooser.done(game, how, level);
}

// Plays or demonstrates the selected level, or says why not.
void choose(Game& game, bool demonstrate) {
  // A refusal leaves the chooser open: it puts the reason in said and redraws here, since
  // chooser_screen returns straight after this call.
  const Slot* s = selected_slot(game);
  if (!s) return;
  if (!s->has_layout) {
    snprintf(chooser.said, sizeof chooser.said, "LEVEL %03d IS FREE: MAKE IT IN THE LEVEL EDITOR (F3)", s->level);
    return draw_page(game);
  }
  if (demonstrate && !s->passed) {
    snprintf(chooser.said, sizeof chooser.said, "LEVEL %03d HAS NO DEMONSTRATION YET", s->level);
    return draw_page(game);
  }
  finish(game, demonstrate ? Chosen::DEMONSTRATE : Chosen::PLAY, s->level);
}

// The slot under the game pixel x, y, or -1.
int slot_at(int x, int y) {
  // The area takes in the frame and the words below the picture, and is a full column pitch wide.
  // Slots past the last level match too, so the caller checks the level.
  for (int i = 0; i < CHOOSER_PAGE; ++i) {
    int px = chooser_picture_x(i), py = chooser_picture_y(i);
    if (x >= px - 6 && x < px - 6 + SLOT_W && y >= py - 4 && y < py + PICTURE_H + 48) return i;
  }
  return -1;
}

// One step of the modal screen. Keys are taken in the order pressed; one that plays, demonstrates,
// cancels or quits returns at once and drops the rest, while the others only set changed, for a
// single redraw at the end.
void chooser_screen(Game& game) {
  if (game.window_closing) return finish(game, Chosen::CANCEL, 0);
  bool changed = false;
  for (int k = 0; k < pressed_count(); ++k) {
    const int key = pressed_key(k);
    if (key == SDLK_x && alt_held()) {
      // Leaves without finish, so the done callback is not called.
      game.quit_requested = true;
      return;
    }
    if (key == SDLK_ESCAPE) return finish(game, Chosen::CANCEL, 0);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) {
      chooser.typed[0] = 0;
      return choose(game, false);
    }
    if (key == SDLK_d) {
      chooser.typed[0] = 0;
      return choose(game, true);
    }
    if (key == SDLK_TAB && !source_set) {
      // The next level set: the shipped levels, then each pack opened before.
      char why[PATH_SIZE + 200];
      const bool opened = next_level_set(game, why, sizeof why) == PackOpen::OK;   // a pack passed over is logged
      chooser.typed[0] = 0;
      // The store behind the pages has changed. Without this, page 0 of the old set would pass for
      // page 0 of the new one.
      chooser.page_read = -1;
      select_level(1);
      if (opened)
        snprintf(chooser.said, sizeof chooser.said, "TAB: THE NEXT LEVEL SET (THE SHIPPED LEVELS, THEN EACH PACK)");
      else
        snprintf(chooser.said, sizeof chooser.said, "PACK NOT OPENED: %.63s", why);
      changed = true;
      continue;
    }
    int digit = key >= SDLK_0 && key <= SDLK_9 ? key - SDLK_0 : key >= SDLK_KP0 && key <= SDLK_KP9 ? key - SDLK_KP0 : -1;
    int step = 0;
    switch (key) {
      case SDLK_LEFT: step = -1; break;
      case SDLK_RIGHT: step = 1; break;
      case SDLK_UP: step = -CHOOSER_COLUMNS; break;
      case SDLK_DOWN: step = CHOOSER_COLUMNS; break;
      case SDLK_PAGEUP: step = -CHOOSER_PAGE; break;
      case SDLK_PAGEDOWN: step = CHOOSER_PAGE; break;
      case SDLK_HOME: step = -LEVEL_COUNT; break;
      case SDLK_END: step = LEVEL_COUNT; break;
      default: break;
    }
    if (digit >= 0) {
      size_t n = strlen(chooser.typed);
      // Each digit selects at once: 1, 2, 0 goes to levels 1, 12 and 120, and a following 5 starts
      // again at 5.
      if (n >= 3) n = 0;   // a fourth digit starts a new number
      chooser.typed[n] = char('0' + digit);
      chooser.typed[n + 1] = 0;
      int level = atoi(chooser.typed);
      // A zero alone moves nothing, so 007 can be typed with its leading zeros.
      if (level >= 1) select_level(level);
      chooser.said[0] = 0;
      changed = true;
    } else if (key == SDLK_BACKSPACE) {
      // Only the typed number gets shorter; the selection stays.
      size_t n = strlen(chooser.typed);
      if (n) chooser.typed[n - 1] = 0;
      changed = true;
    } else if (step) {
      chooser.typed[0] = 0;
      chooser.said[0] = 0;
      select_level(chooser.selected + step);
      changed = true;
    }
  }
  // The wheel turns the pages; a click picks and plays (right: demonstrates).
  if (mouse_clicked(4) || mouse_clicked(5)) {
    // Moves by a whole page of levels, so the selection keeps its place on the page except where
    // clamped at either end.
    select_level(chooser.selected + (mouse_clicked(4) ? -CHOOSER_PAGE : CHOOSER_PAGE));
    changed = true;
  }
  for (int button : {1, 3}) {
    if (!mouse_clicked(button)) continue;
    // The slots still hold the page last drawn, even if a key above has just turned it, so a click
    // means the level the player saw.
    int slot = slot_at(mouse_x(), mouse_y());
    if (slot < 0 || !chooser.slots[slot].level) continue;
    chooser.typed[0] = 0;
    chooser.said[0] = 0;
    select_level(chooser.slots[slot].level);
    return choose(game, button == 3);
  }
  if (changed) draw_page(game);
}

}  // namespace

// Copies both strings, cut to fit. A null path goes back to the store in use. An open chooser does
// not reread its slots for this, so call it before open_chooser.
void chooser_use_store(const char* title, const char* path, int own_from) {
  source_set = path != nullptr;
  if (!path) return;
  snprintf(source.title, sizeof source.title, "%s", title ? title : "LEVELS");
  snprintf(source.store, sizeof source.store, "%s", path);
  source.own_from = own_from;
}

// Without a set source the answer is built anew at each call, so it follows a change of pack or
// store. The reference is to shared storage that the next call rewrites.
const ChooserSource& chooser_source(Game& game) {
  if (source_set) return source;
  static ChooserSource in_use;
  if (const char* pack = current_pack(game))
    snprintf(in_use.title, sizeof in_use.title, "PACK %.26s", pack);
  else
    snprintf(in_use.title, sizeof in_use.title, "%s",
             strcmp(levels_file_name, MASTERS_STORE_NAME) == 0 ? "THE MASTERS RUNS" : "YOUR LEVELS");
  snprintf(in_use.store, sizeof in_use.store, "%s", game.store.path);
  // 0 turns off the wording for the player's own levels in draw_page.
  in_use.own_from = current_pack(game) ? 0 : FIRST_OWN_LEVEL;   // a pack's levels are all its maker's
  return in_use;
}

void open_chooser(Game& game, int at, ChooserDone done) {
  chooser = Chooser{};
  // The reset leaves 0 here, which would pass for page 0 already read and show empty slots.
  chooser.page_read = -1;
  chooser.done = done;
  select_level(at >= 1 ? at : 1);
  if (screen) SDL_ShowCursor(SDL_ENABLE);
  // Drawn here because chooser_screen draws only after a change.
  draw_page(game);
  open_modal(game, chooser_screen, true);
}

int chooser_selected() { return chooser.selected; }

// The modal's step function tells whether the chooser is open; there is no flag of its own to keep
// in step.
bool chooser_open(Game& game) { return game.modal.step == chooser_screen; }
