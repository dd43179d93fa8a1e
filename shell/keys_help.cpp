// SPDX-License-Identifier: GPL-2.0-or-later
// Every key of the game on one page, and the keys that mean something.
#include "shell/keys_help.h"
#include "shell/game.h"

#include "media/display.h"
#include "media/input.h"
#include "media/text.h"
#include "view/draw.h"
#include "shell/mode_table.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Draws the whole key page from one table and keeps it up as a modal screen until a key press or
// the closing window ends it. The same table tells callers which keys are taken in play, so the
// page and that answer change together. The page is drawn once, on opening; after that help_screen
// only reads keys, and it runs the continuation kept in after_page once the screen is closed.
constexpr int PAGE_X = 24;
constexpr int WHAT_X = PAGE_X + 8 * 22;   // the words after the keys' column
constexpr int KEYS_WIDTH = 19;            // characters of the keys' column
constexpr int TOP_Y = 14;
constexpr int LINE_STEP = 14;
constexpr int MAX_KEYS = 4;

enum Where : uint8_t { HEADING, PLAY, DEMO, MENU, ANYWHERE, BOUND };

// A row of the page; BOUND rows take their keys from the bindings.
struct KeyRow {
  Where where;
  // In a BOUND row these are indexes into BINDINGS, not key codes, so 0 there means up_key and
  // does not end the list.
  int keys[MAX_KEYS];   // 0 ends the list
  const char* what;
  const char* label;    // the keys' column when it is not their names
};

// Pointers rather than values, so the page shows the keys as they are bound when it is drawn. The
// BOUND rows count on this order.
int* const BINDINGS[6] = {&up_key, &down_key, &left_key, &right_key, &dig_left_key, &dig_right_key};

const KeyRow ROWS[] = {
    {HEADING, {}, "IN PLAY", nullptr},
    {BOUND, {0, 1}, "CLIMB UP, DOWN", nullptr},
    {BOUND, {2, 3}, "RUN LEFT, RIGHT", nullptr},
    {BOUND, {4, 5}, "DIG LEFT, RIGHT", nullptr},
    {PLAY, {SDLK_k, SDLK_LSHIFT}, "GIVE UP AND RESTART THE LEVEL", nullptr},
    {PLAY, {SDLK_p, SDLK_PAUSE}, "PAUSE (SHOWS THE HINT), AND AGAIN TO GO ON", nullptr},
    {PLAY, {SDLK_TAB}, "THE LEVEL NAME AND HINT AGAIN", nullptr},
    {PLAY, {SDLK_h}, "HINT: WATCH A WAY ON, THEN GO ON YOURSELF", nullptr},
    {PLAY, {SDLK_F7, SDLK_F8}, "PREVIOUS, NEXT LEVEL (ALSO KP MINUS, PLUS)", nullptr},
    {PLAY, {SDLK_KP_MINUS, SDLK_KP_PLUS, SDLK_MINUS, SDLK_EQUALS}, nullptr, nullptr},   // said with F7, F8
    {PLAY, {SDLK_F9}, "CHOOSE A LEVEL (ALSO ON THE MENU, IN THE DEMO)", nullptr},
    {PLAY, {SDLK_F1}, "PLAY THE FIRST UNSOLVED LEVEL", nullptr},
    {PLAY, {SDLK_F4}, "PLAY LEVEL 1, OR THE ONE GIVEN WITH -L", nullptr},
    {PLAY, {SDLK_ESCAPE, SDLK_q}, "BACK TO THE DEMONSTRATION", nullptr},
    {HEADING, {}, "IN THE DEMONSTRATION", nullptr},
    {DEMO, {SDLK_F12}, "TAKE THE RUN OVER AND PLAY ON", nullptr},
    {DEMO, {SDLK_ESCAPE}, "PLAY THIS LEVEL FROM ITS START", nullptr},
    {DEMO, {SDLK_SPACE}, "THE MENU", nullptr},
    {DEMO, {SDLK_F7, SDLK_F8}, "PREVIOUS, NEXT DEMONSTRATION", nullptr},
    {HEADING, {}, "ON THE MENU", nullptr},
    {MENU, {SDLK_SPACE, SDLK_F1}, "PLAY THE FIRST UNSOLVED LEVEL", nullptr},
    {MENU, {SDLK_F5}, "CHANGE THE PLAYER NAME", nullptr},
    {MENU, {SDLK_F6}, "GAME SPEED", nullptr},
    {MENU, {SDLK_F10}, "CHOOSE THE MOVING AND DIGGING KEYS", nullptr},
    {MENU, {SDLK_f}, "FULL SCREEN OR WINDOW", nullptr},
    {MENU, {SDLK_SLASH}, "THIS PAGE (ALSO IN THE DEMONSTRATION)", "?"},
    {HEADING, {}, "ANYWHERE", nullptr},
    {ANYWHERE, {SDLK_F2, SDLK_F3}, "GRAPHICS EDITOR, LEVEL EDITOR", nullptr},
    {ANYWHERE, {SDLK_PRINT, SDLK_SYSREQ}, "SAVE THE SCREEN AS CAP000.LBM, ...", nullptr},
    {ANYWHERE, {}, "QUIT", "ALT+X, ALT+F4"},
};
constexpr int ROW_COUNT = sizeof ROWS / sizeof ROWS[0];
// With 30 rows this comes to 14 + 14 * 32 = 462 pixels. The row without words counts too, though
// it takes no line.
static_assert(TOP_Y + LINE_STEP * (ROW_COUNT + 2) <= SCREEN_HEIGHT, "the page fits the screen");

bool row_shown(const KeyRow& row) { return row.what != nullptr; }

// The keys' column: the names joined by commas, cut to the column.
void keys_text(const KeyRow& row, char* out, size_t out_size) {
  size_t n = 0;
  out[0] = 0;
  if (row.label) {
    snprintf(out, out_size, "%s", row.label);
    return;
  }
  for (int k = 0; k < MAX_KEYS && n + 1 < out_size; ++k) {
    // A BOUND row gives just its first two entries: the other two are zero-filled and would name
    // up_key again.
    int key = row.where == BOUND ? (k < 2 ? *BINDINGS[row.keys[k]] : 0) : row.keys[k];
    if (!key) break;
    char name[32];
    key_name(key, name, sizeof name);
    int w = snprintf(out + n, out_size - n, "%s%s", k ? ", " : "", name);
    if (w < 0) break;
    n += size_t(w);
    // snprintf returns the length it wanted, not what fitted, so n is pulled back to the
    // terminator; otherwise out_size - n would wrap round.
    if (n >= out_size) n = out_size - 1;
  }
  if (strlen(out) > size_t(KEYS_WIDTH)) out[KEYS_WIDTH] = 0;
}


void (*after_page)(Game& game);

// The modal step of the page. It closes the screen before running after_page, so that a screen the
// continuation opens is not the one closed.
void help_screen(Game& game) {
  if (game.window_closing) {
    close_modal(game);
    if (after_page) after_page(game);
    return;
  }
  for (int i = 0; i < pressed_count(); ++i) {
    int key = pressed_key(i);
    // Alt+X leaves the page open and skips after_page; frame_run hands the quit request on in the
    // same frame.
    if (key == SDLK_x && alt_held()) {
      game.quit_requested = true;
      return;
    }
    // Alt and Shift alone do not close the page, or pressing Alt would end it before the X of
    // Alt+X arrived.
    if (key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LSHIFT || key == SDLK_RSHIFT) continue;
    close_modal(game);
    if (after_page) after_page(game);
    return;
  }
}

}  // namespace

const char* fixed_key_meaning(int key) {
  // Unused key slots in the table are 0, so a zero key would match the first PLAY row.
  if (!key) return nullptr;
  for (const KeyRow& row : ROWS) {
    // Keys of the menu or the demonstration alone stay free for moving: F5 gives null, while F7
    // gives its words. BOUND rows are passed over as well, so a movement key is not reported as
    // taken by itself.
    if (row.where != PLAY && row.where != ANYWHERE) continue;
    for (int k : row.keys)
      if (k == key) return row.what ? row.what : "PREVIOUS, NEXT LEVEL";
  }
  return nullptr;
}

bool keys_help_key_pressed() { return key_pressed(SDLK_SLASH) || key_pressed(SDLK_QUESTION); }

void show_keys_help(Game& game, void (*then)(Game& game)) {
  after_page = then;
  clear_screen();
  text_y = TOP_Y;
  draw_centred_line("EVERY KEY - ANY KEY GOES BACK");
  int y = TOP_Y + LINE_STEP + 4;
  for (const KeyRow& row : ROWS) {
    if (!row_shown(row)) continue;
    if (row.where == HEADING) {
      draw_text(row.what, PAGE_X, y, white_index);
    } else {
      char keys[64];
      keys_text(row, keys, sizeof keys);
      draw_text(keys, PAGE_X + 16, y, white_index);
      draw_text(row.what, WHAT_X + 16, y, white_index);
    }
    y += LINE_STEP;
  }
  update_screen();
  open_modal(game, help_screen, true);
}
