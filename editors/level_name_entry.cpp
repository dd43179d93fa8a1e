// SPDX-License-Identifier: GPL-2.0-or-later
// Typing the edited level's name and hint on the editor's top line.
#include "editors/level_name_entry.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "editors/level_editor_screen.h"
#include "media/input.h"
#include "shell/level_names.h"
#include "shell/menu.h"

namespace {

// Collects the name and then the hint from key presses into entry_text, shown on the top line as
// it grows. level_name_entry_begin starts one of the two, and level_name_entry_keys must then be
// called each frame until entry is ENTRY_NONE again. The edited level's name and hint change only
// when the hint is confirmed, so Escape at either stage leaves both as they were.
LevelEditorState& ed = level_editor;

void show_entry() {
  const char* prompt = ed.entry == ENTRY_NAME ? "name: " : "hint: ";
  // Six characters of prompt and the closing "<" leave 65 for the text; of a text of 70 the last
  // 65 are shown.
  const size_t room = EDITOR_LINE_WIDTH - 7;
  const size_t n = std::strlen(ed.entry_text);
  const char* shown = n > room ? ed.entry_text + (n - room) : ed.entry_text;   // the end being typed
  std::snprintf(ed.message_line, sizeof ed.message_line, "%s%.*s<", prompt, int(room), shown);
  for (size_t i = std::strlen(ed.message_line); i < EDITOR_LINE_WIDTH; ++i) ed.message_line[i] = ' ';
  ed.message_line[EDITOR_LINE_WIDTH] = 0;
  // A waiting message or a running countdown would draw over the text being typed, so both are
  // stopped.
  ed.message_pending = false;
  ed.status_countdown = 0;
  level_editor_draw_top_line();
}

}  // namespace

// out_size counts the terminating zero and must be at least 1.
void copy_level_text(char* out, size_t out_size, const char* text) {
  const size_t n = strnlen(text, out_size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

void level_name_entry_begin(int which) {
  ed.entry = which;
  copy_level_text(ed.entry_text, sizeof ed.entry_text, which == ENTRY_NAME ? ed.name : ed.hint);
  show_entry();
}

void level_name_entry_keys(Game& game) {
  // Static because the name is confirmed in one call and the hint often many frames later.
  static char typed_name[LEVEL_NAME_MAX + 1];
  paused = ed.entry_paused;   // a 'p' typed is a letter, not the pause
  const size_t max = ed.entry == ENTRY_NAME ? LEVEL_NAME_MAX : LEVEL_HINT_MAX;
  for (int i = 0; i < pressed_count(); ++i) {
    const int key = pressed_key(i);
    // Measured anew for each key, since several keys in one frame each change the text.
    size_t n = std::strlen(ed.entry_text);
    if (key == SDLK_ESCAPE) {
      ed.entry = ENTRY_NONE;
      level_editor_message(game, "name and hint left as they were");
      return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      if (ed.entry == ENTRY_NAME) {
        copy_level_text(typed_name, sizeof typed_name, ed.entry_text);
        level_name_entry_begin(ENTRY_HINT);
        continue;
      }
      ed.entry = ENTRY_NONE;
      const bool changed = std::strcmp(typed_name, ed.name) != 0 || std::strcmp(ed.entry_text, ed.hint) != 0;
      // An empty name counts as cleared only where there was one before.
      if (!typed_name[0] && ed.name[0]) ed.name_cleared = true;
      copy_level_text(ed.name, sizeof ed.name, typed_name);
      // A hint is kept only together with a name; without one it is dropped.
      copy_level_text(ed.hint, sizeof ed.hint, ed.name[0] ? ed.entry_text : "");
      if (changed) {
        ed.level_modified = true;
        ed.leave_asked = false;
      }
      level_editor_message(game, ed.name[0] ? "name and hint kept with the level: alt-w writes them"
                                      : "no name: the level is written without one");
      return;
    }
    if (key == SDLK_BACKSPACE) {
      if (n > 0) ed.entry_text[n - 1] = 0;
      continue;
    }
    char c = key_character(key, level_editor_shift_held());
    // Keys that give no character and those beyond the limit are ignored, which leaves room for
    // the terminating zero.
    if (!c || n >= max) continue;
    if (ed.entry == ENTRY_NAME && (c == ':' || (c == ' ' && n == 0))) continue;   // the name ends at a colon
    ed.entry_text[n] = c;
    ed.entry_text[n + 1] = 0;
  }
  show_entry();
}
