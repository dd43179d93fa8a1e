// SPDX-License-Identifier: GPL-2.0-or-later
// Menu screen, one-line text entry (player name) and key remapping.
#include "shell/menu.h"

#include "media/display.h"
#include "media/input.h"
#include "media/text.h"
#include "view/draw.h"
#include "base/safe_files.h"
#include "shell/keys_help.h"
#include "shell/notice.h"
#include "shell/speed.h"
#include "shell/game_run.h"
#include "shell/mode_table.h"
#include "shell/user_files.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int EDIT_MAX = 64;   // longest text edit_text takes
constexpr int EDIT_X = 140;
constexpr int EDIT_Y = 468;
constexpr int NOT_SAVED_Y = 436;   // below the last menu line

bool shift_held() { return key_held(SDLK_LSHIFT) || key_held(SDLK_RSHIFT); }

}  // namespace

// The character a key gives in text entry, or 0.
char key_character(int key, bool shift) {
  // Letters come out as capitals with or without Shift, so this test comes before the split on
  // shift. SDLK_d is three past SDLK_a and gives 'D'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>('A' + (key - SDLK_a));
  if (shift) {
    static const char shifted_digits[] = ")!@#$%^&*(";   // 0, 1, ..., 9
    // The offset from SDLK_0 is the index into the row above: Shift+2 gives '@'.
    if (key >= SDLK_0 && key <= SDLK_9) return shifted_digits[key - SDLK_0];
    switch (key) {
      case SDLK_EQUALS: return '+';
      case SDLK_SEMICOLON: return ':';
      case SDLK_SLASH: return '?';
      case SDLK_PERIOD: return '>';
      case SDLK_COMMA: return '<';
      case SDLK_SPACE: return ' ';
      default: return 0;
    }
  }
  // SDL numbers these keys by their ASCII codes, so the key value is the character itself.
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<char>(key);
  switch (key) {
    case SDLK_MINUS:
    case SDLK_SPACE:
    case SDLK_SLASH:
    case SDLK_EQUALS:
    case SDLK_BACKSLASH:
    case SDLK_PERIOD:
    case SDLK_COMMA:
      return static_cast<char>(key);
    default:
      return 0;
  }
}

// Redraws the whole menu from an empty screen, so words added below the lines, such as those of
// menu_not_saved, have to be drawn after it.
void draw_menu(Game& game) {
  erase_sprites(game.run);
  clear_screen();
  text_y = 130;
  // The label takes 7 characters and the terminator one, which leaves 32 for the name; a longer
  // one is cut.
  char name_line[40];
  snprintf(name_line, sizeof name_line, "PLAYER:%s", player_name);
  draw_menu_line("SDL Burrowkin version 1.4.5.2 (11/23/2010)");
  draw_menu_line("");
  draw_menu_line(name_line);
  draw_menu_line("");
  draw_menu_line("SPACE     START GAME AT FIRST UNSOLVED LEVEL");
  draw_menu_line("F2        GRAPHICS EDITOR");
  draw_menu_line("F3        LEVEL EDITOR");
  draw_menu_line("F4        PLAY LEVEL 1, OR -L LEVEL");
  draw_menu_line("F5        CHANGE PLAYER NAME");
  char speed_line[MENU_LINE_MAX + 1];
  speed_menu_line(speed_line, sizeof speed_line);
  draw_menu_line(speed_line);
  draw_menu_line("F9        CHOOSE A LEVEL: PAGES WITH PICTURES");
  draw_menu_line("KP_MINUS  GO TO PREVIOUS LEVEL");
  draw_menu_line("KP_PLUS   GO TO NEXT LEVEL");
  draw_menu_line("F10       REMAP MOVEMENT KEYS");
  draw_menu_line("ESC       TOGGLE DEMO/PLAY MODES");
  draw_menu_line("F         TOGGLE FULLSCREEN MODE");
  draw_menu_line("ALT-X     EXIT GAME");
  draw_menu_line("?         EVERY KEY: PLAY, DEMO, MENU, EDITORS");
  char keys_line[MENU_LINE_MAX + 1];
  keys_menu_line(keys_line, sizeof keys_line);
  draw_menu_line(keys_line);
}

void speed_menu_line(char* out, size_t out_size) {
  // Every step, the chosen one between > and <.
  int n = snprintf(out, out_size, "F6        GAME SPEED");
  for (int p : SPEED_PERCENTS) {
    // snprintf returns the length it wanted, not what fitted. Once n reaches out_size the loop has
    // to stop, or out_size - n would wrap round to a huge size.
    if (n < 0 || size_t(n) >= out_size) break;
    n += snprintf(out + n, out_size - size_t(n), p == game_speed ? " >%d<" : " %d", p);
  }
}

void keys_menu_line(char* out, size_t out_size) {
  // Each name is cut to 31 characters. Six of them and the 20 fixed characters make 206 at most,
  // which fits in line.
  char names[6][32];
  const int keys[6] = {up_key, down_key, left_key, right_key, dig_left_key, dig_right_key};
  for (int k = 0; k < 6; ++k) key_name(keys[k], names[k], sizeof names[k]);
  char line[256];
  snprintf(line, sizeof line, "MOVE      %s/%s/%s/%s  DIG %s/%s", names[0], names[1], names[2], names[3], names[4],
           names[5]);
  // Long key names are cut at the screen's edge.
  char shown[256];
  font_text(shown, sizeof shown, line);
  snprintf(out, out_size, "%.*s", MENU_LINE_MAX, shown);
}

// Has the signature of ScreenDone, so it can be handed over as the `then` of a modal screen that
// returns to the menu.
void show_menu(Game& game) {
  draw_menu(game);
  // The first menu names the configuration lines that were replaced.
  char repaired[MENU_LINE_MAX + 1];
  take_config_repair_words(repaired, sizeof repaired);
  if (repaired[0]) {
    text_y = NOTICE_Y;
    draw_centred_line(repaired);
  }
  update_screen();
}

// Call it after show_menu, whose clear_screen would wipe the words.
void menu_not_saved(const char* what, const char* path, FileStatus status) {
  tell_not_saved(NOT_SAVED_Y, what, "%s %s", path, file_status_text(status));
}

namespace {

// The text being entered, one frame at a time.
struct TextEntry {
  // The caller's buffer, written on Return alone. It must stay valid until the screen closes and
  // hold max_length bytes.
  char* target;
  int max_length;
  // The working copy, kept zero-terminated; cancelling drops it and leaves target as it was.
  char edited[EDIT_MAX + 1];
  int length;
  char prompt[80];
  ScreenDone then;
};
// The step function gets nothing but the Game, so the state between frames lives here. There is
// one entry, hence one text at a time.
TextEntry entry;

void draw_entry() {
  char line[160];
  // At most 79 characters of prompt, 64 of text and the two at the end: 145, within line.
  snprintf(line, sizeof line, "%s%s~ ", entry.prompt, entry.edited);
  draw_text(line, EDIT_X, EDIT_Y, white_index);
  update_screen();
}

void end_screen(Game& game, ScreenDone then) {
  // Closed before `then` runs, because `then` may open another modal screen, which a later close
  // would shut.
  close_modal(game);
  if (then) then(game);
}

// Step of the modal screen, run once a frame. After end_screen it must return at once: `then` may
// have started a new entry in the same state.
void text_entry_screen(Game& game) {
  // Closing the window counts as cancelling: target stays untouched and `then` still runs.
  if (game.window_closing) return end_screen(game, entry.then);
  bool changed = false;
  // Every key of the frame in order: fast typing loses nothing.
  for (int i = 0; i < pressed_count(); ++i) {
    int key = pressed_key(i);
    // Tested before key_character, which would type an X. The screen stays open and `then` does
    // not run.
    if (key == SDLK_x && alt_held()) {
      game.quit_requested = true;
      return;
    }
    if (key == SDLK_ESCAPE) return end_screen(game, entry.then);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      // Zero-padded to the full length: the name file holds exactly those bytes.
      memcpy(entry.target, entry.edited, entry.length);
      // With room for 8, "MOLE" is copied and 4 zero bytes follow. Text that fills max_length gets
      // no terminator, so readers of target must go by the length.
      if (entry.length < entry.max_length)
        memset(entry.target + entry.length, 0, entry.max_length - entry.length);
      char blank[80];
      snprintf(blank, sizeof blank, "%-72s", "");
      draw_text(blank, 0, EDIT_Y, white_index);
      return end_screen(game, entry.then);
    }
    if (key == SDLK_BACKSPACE) {
      if (entry.length > 0) {
        entry.edited[--entry.length] = 0;
        changed = true;
      }
      continue;
    }
    char c = key_character(key, shift_held());
    // A full entry ignores further characters. As max_length is at most EDIT_MAX, the terminator
    // written below still fits in edited.
    if (c && entry.length < entry.max_length) {
      entry.edited[entry.length++] = c;
      entry.edited[entry.length] = 0;
      changed = true;
    }
  }
  if (changed) draw_entry();
}

struct RemapStep {
  const char* prompt;
  const char* use;   // what the key does, for the words about taken keys
  // Points at the key variable itself, so a new binding counts at once and cancelling has to put
  // the old one back.
  int* binding;
};
// The order is the order of asking, and remap_screen relies on it: entries before the current step
// are settled, later ones can still be swapped.
const RemapStep remap_steps[] = {
    {"key for moving up", "MOVING UP", &up_key},
    {"key for moving down", "MOVING DOWN", &down_key},
    {"key for moving left", "MOVING LEFT", &left_key},
    {"key for moving right", "MOVING RIGHT", &right_key},
    {"key for digging left", "DIGGING LEFT", &dig_left_key},
    {"key for digging right", "DIGGING RIGHT", &dig_right_key},
};
constexpr int REMAP_COUNT = sizeof remap_steps / sizeof remap_steps[0];
static_assert(REMAP_COUNT == 6, "six keys are remapped");
// The prompts start at 192 and stand 16 apart, the sixth at 272; the words go to 304, with one
// line left free.
constexpr int REMAP_SAID_Y = 192 + 16 * (REMAP_COUNT + 1);   // the words about a key, under the prompts

struct Remapping {
  int step;
  // The bindings from before the first step, in the order of remap_steps.
  int saved[REMAP_COUNT];
  ScreenDone then;
};
Remapping remapping;

// Leaves the text cursor behind the prompt, where remap_screen writes the chosen key. It sets
// text_x but takes text_y as the caller left it.
void ask_key() {
  char name[32], text[96], shown[96];
  key_name(*remap_steps[remapping.step].binding, name, sizeof name);
  text_x = 140;
  snprintf(text, sizeof text, "Press %s (now %s):", remap_steps[remapping.step].prompt, name);
  font_text(shown, sizeof shown, text);
  draw_text_at_cursor(shown);
  update_screen();
}

// The words under the prompts, centred; empty wipes them.
void say_about_key(const char* words) {
  char blank[SCREEN_WIDTH / 8 + 1];
  memset(blank, ' ', sizeof blank - 1);
  blank[sizeof blank - 1] = 0;
  // The full line is wiped first, since the new words may be shorter than the old.
  draw_text(blank, 0, REMAP_SAID_Y, white_index);
  char line[SCREEN_WIDTH / 8 + 1];
  snprintf(line, sizeof line, "%.*s", SCREEN_WIDTH / 8, words);
  // Half the length is rounded down, so 10 and 11 characters both start at 320 - 40 = 280.
  draw_text(line, 320 - 8 * (static_cast<int>(strlen(line)) / 2), REMAP_SAID_Y, white_index);
}

void cancel_remapping(Game& game) {
  // All are restored, not just the steps done: a swap may have changed the binding of a later
  // step.
  for (int k = 0; k < REMAP_COUNT; ++k) *remap_steps[k].binding = remapping.saved[k];
  end_screen(game, remapping.then);
}

// One key per frame, the first that went down: Alt+x binds Alt. Return
// keeps the key shown. A key that means something in play, or that an
// earlier step took, is refused and said; one a later step has is swapped
// with this step's old key.
void remap_screen(Game& game) {
  if (game.window_closing) return cancel_remapping(game);
  if (pressed_count() == 0) return;
  int key = first_pressed();
  if (key == SDLK_ESCAPE) return cancel_remapping(game);
  const int step = remapping.step;
  int* binding = remap_steps[step].binding;
  const int old = *binding;
  // The kept key goes through the same checks as a new one, so it too is refused if it has a fixed
  // meaning or an earlier step holds it.
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) key = old;
  char name[32], words[96];
  key_name(key, name, sizeof name);
  // A refusal returns before the step advances; the same prompt waits for another key.
  if (const char* meaning = fixed_key_meaning(key)) {
    snprintf(words, sizeof words, "%s IS TAKEN: %s", name, meaning);
    say_about_key(words);
    update_screen();
    return;
  }
  for (int j = 0; j < step; ++j)
    if (*remap_steps[j].binding == key) {
      snprintf(words, sizeof words, "%s IS TAKEN: %s", name, remap_steps[j].use);
      say_about_key(words);
      update_screen();
      return;
    }
  // Wipes the words of an earlier refusal before a swap may write its own.
  say_about_key("");
  // If up is U and left is L, pressing L for up gives U to left, so no binding is lost and the two
  // stay different. Keeping the old key swaps nothing.
  for (int j = step + 1; j < REMAP_COUNT; ++j)
    if (*remap_steps[j].binding == key && key != old) {
      *remap_steps[j].binding = old;
      char old_name[32];
      key_name(old, old_name, sizeof old_name);
      snprintf(words, sizeof words, "SWAPPED: %s IS NOW FOR %s", old_name, remap_steps[j].use);
      say_about_key(words);
    }
  *binding = key;
  char text[64];
  snprintf(text, sizeof text, " %s", name);
  draw_text_at_cursor(text);
  text_y += 16;
  update_screen();
  // The configuration is written after the last step alone, so a cancelled remapping has no file
  // to undo.
  if (++remapping.step < REMAP_COUNT) return ask_key();
  char path[PATH_SIZE];
  config_path(path, sizeof path);
  FileStatus status = FileStatus::OK;
  bool written = write_config(path, &status);
  // Comes before the words about a failed save, because `then` may redraw the whole screen.
  end_screen(game, remapping.then);
  // The new keys act all the same, for this run of the game.
  if (!written) menu_not_saved("KEYS NOT SAVED:", path, status);
}

}  // namespace

void edit_text(Game& game, char* text, int max_length, const char* prompt, ScreenDone then) {
  // Nothing can be edited, but `then` still runs so that the caller's flow goes on.
  if (!text || max_length < 0) {
    if (then) then(game);
    return;
  }
  if (max_length > EDIT_MAX) max_length = EDIT_MAX;
  entry.target = text;
  entry.max_length = max_length;
  // strnlen, because text that fills its buffer has no terminator.
  entry.length = static_cast<int>(strnlen(text, max_length));
  memcpy(entry.edited, text, entry.length);
  entry.edited[entry.length] = 0;
  // The prompt is copied, cut to 79 characters, so the caller's string need not outlive this call.
  snprintf(entry.prompt, sizeof entry.prompt, "%s", prompt ? prompt : "");
  entry.then = then;
  // The first picture is drawn here, as text_entry_screen redraws only after a change.
  draw_entry();
  open_modal(game, text_entry_screen, true);
}

void enter_player_name(Game& game, ScreenDone then) { edit_text(game, player_name, PLAYER_NAME_LEN, "Enter name:", then); }

void remap_keys(Game& game, ScreenDone then) {
  remapping.step = 0;
  remapping.then = then;
  // Must come before the first step can change a binding; cancel_remapping relies on it.
  for (int k = 0; k < REMAP_COUNT; ++k) remapping.saved[k] = *remap_steps[k].binding;
  clear_screen();
  text_x = 140;
  text_y = 160;
  draw_text_at_cursor("Remapping keys, press Escape to cancel");
  text_x = 140;
  text_y += 16;
  draw_text_at_cursor("RETURN KEEPS THE KEY SHOWN");
  text_y += 16;
  ask_key();
  open_modal(game, remap_screen, true);
}
