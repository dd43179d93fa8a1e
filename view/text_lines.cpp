// SPDX-License-Identifier: GPL-2.0-or-later
// The words the view draws: the top status line, the line under the field, text helpers.
#include "view/text_lines.h"
#include "view/draw.h"

#include "media/display.h"
#include "media/text.h"

#include <cstdio>
#include <cstring>

// Puts words on the screen one character at a time, 8 pixels apart. The helpers and the bottom
// line go through draw_string, which clips; the line helpers then move the shared text_y down 16,
// so it must be set before the first line. The status line instead compares wanted with drawn
// characters and draws only the differences.
int32_t text_x, text_y;
const char* shown_player_name;

namespace {

void draw_string(const char* text, int x, int y, int colour) {
  if (!screen || !text) return;
  if (y < 0 || y > SCREEN_HEIGHT - 12) return;
  for (const char* p = text; *p; ++p, x += 8) {
    if (x < 0) continue;
    if (x > SCREEN_WIDTH - 8) break;
    draw_char(x, y, static_cast<unsigned char>(*p), colour);
  }
}

}  // namespace

// --- The line under the field ---------------------------------------------------

void draw_bottom_line(const Run& run, const char* text) {
  text_y = 444;
  draw_centred_line("                          ");
  // draw_centred_line has just moved text_y on to 460, so it is set back to land on the blanks.
  text_y = 444;
  char line[40];
  if (text)
    snprintf(line, sizeof line, "%s", text);
  else if (run.in_control)
    snprintf(line, sizeof line, "PLAYER:%s", shown_player_name ? shown_player_name : "");
  else
    snprintf(line, sizeof line, "PRESS SPACE FOR MENU");
  draw_centred_line(line);
}

// --- Status lines --------------------------------------------------------------

void clear_status_lines() {
  // With both copies zeroed nothing differs, so status_refresh draws nothing until new words are
  // set.
  memset(view.status_line, 0, sizeof view.status_line);
  memset(view.status_shown, 0, sizeof view.status_shown);
}

void status_refresh(const Run& run) {
  // Returning before the comparison leaves status_shown alone, so skipped changes are still drawn
  // later.
  if (!run.active || !screen) return;
  for (int i = 0; i < STATUS_WIDTH; ++i) {
    if (view.status_shown[i] == view.status_line[i]) continue;
    view.status_shown[i] = view.status_line[i];
    draw_char(32 + 8 * i, 24, static_cast<unsigned char>(view.status_line[i]), white_index);
    view.top_line_changed = true;
  }
}

// --- Text helpers ----------------------------------------------------------------

void draw_text(const char* text, int x, int y, int colour) { draw_string(text, x, y, colour); }

void draw_text_at_cursor(const char* text) {
  if (!text) return;
  draw_string(text, text_x, text_y, white_index);
  text_x += 8 * static_cast<int32_t>(strlen(text));
}

void draw_menu_line(const char* text) {
  draw_string(text, 140, text_y, white_index);
  text_y += 16;
}

void draw_centred_line(const char* text) {
  // Half the length is rounded down: 5 characters start at 320 - 16 = 304.
  if (text) draw_string(text, 320 - 8 * (static_cast<int>(strlen(text)) / 2), text_y, white_index);
  text_y += 16;
}
