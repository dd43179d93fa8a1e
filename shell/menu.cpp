// SPDX-License-Identifier: GPL-2.0-or-later
// Menu screen, one-line text entry (player name) and key remapping.
#include "shell/menu.h"

#include "media/display.h"
#include "media/input.h"
#include "media/text.h"
#include "play/draw.h"
#include "shell/speed.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int EDIT_MAX = 64;   // longest text edit_text takes
constexpr int EDIT_X = 140;
constexpr int EDIT_Y = 468;

bool shift_held() { return key_held(SDLK_LSHIFT) || key_held(SDLK_RSHIFT); }
bool alt_held() { return key_held(SDLK_LALT) || key_held(SDLK_RALT); }

// A window-close request that arrives during a modal screen is put back for
// the frame loop, and the screen ends as if cancelled.
void repost_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The character a key gives in text entry, or 0.
char key_character(int key, bool shift) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>('A' + (key - SDLK_a));
  if (shift) {
    static const char shifted_digits[] = ")!@#$%^&*(";   // 0, 1, ..., 9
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

enum class Wait { KEY, QUIT, NO_EVENTS };

// Waits until a key went down; its symbol is then first_pressed().
Wait wait_for_key() {
  for (;;) {
    clear_presses();
    if (!SDL_WaitEvent(nullptr)) return Wait::NO_EVENTS;
    if (pump_events()) return Wait::QUIT;
    if (pressed_count() > 0) return Wait::KEY;
  }
}

}  // namespace

void draw_menu() {
  erase_sprites();
  clear_screen();
  text_y = 130;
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
  draw_menu_line("KP_MINUS  GO TO PREVIOUS LEVEL");
  draw_menu_line("KP_PLUS   GO TO NEXT LEVEL");
  draw_menu_line("F10       REMAP MOVEMENT KEYS");
  draw_menu_line("ESC       TOGGLE DEMO/PLAY MODES");
  draw_menu_line("F         TOGGLE FULLSCREEN MODE");
  draw_menu_line("ALT-X     EXIT GAME");
  draw_menu_line("");
  char keys_line[MENU_LINE_MAX + 1];
  keys_menu_line(keys_line, sizeof keys_line);
  draw_menu_line(keys_line);
}

void speed_menu_line(char* out, size_t out_size) {
  // Every step, the chosen one between > and <.
  int n = snprintf(out, out_size, "F6        GAME SPEED");
  for (int p : SPEED_PERCENTS) {
    if (n < 0 || size_t(n) >= out_size) break;
    n += snprintf(out + n, out_size - size_t(n), p == game_speed ? " >%d<" : " %d", p);
  }
}

void keys_menu_line(char* out, size_t out_size) {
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

void show_menu() {
  draw_menu();
  update_screen();
}

void edit_text(char* text, int max_length, const char* prompt) {
  if (!text || max_length < 0) return;
  if (max_length > EDIT_MAX) max_length = EDIT_MAX;
  if (!prompt) prompt = "";
  char edited[EDIT_MAX + 1];
  int length = static_cast<int>(strnlen(text, max_length));
  memcpy(edited, text, length);
  edited[length] = 0;

  bool redraw = true;
  for (;;) {
    if (redraw) {
      char line[160];
      snprintf(line, sizeof line, "%s%s~ ", prompt, edited);
      draw_text(line, EDIT_X, EDIT_Y, white_index);
      update_screen();
    }
    redraw = false;
    // The in-game wait first, then the key; with the keyboard gone, give up.
    Wait got = wait_for_key();
    if (got == Wait::QUIT) {
      repost_quit();
      return;
    }
    if (got == Wait::NO_EVENTS) return;
    int key = first_pressed();
    if (key == SDLK_x && alt_held()) exit(0);
    if (key == SDLK_ESCAPE) return;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      // Zero-padded to the full length: the name file holds exactly those bytes.
      memcpy(text, edited, length);
      if (length < max_length) memset(text + length, 0, max_length - length);
      char blank[80];
      snprintf(blank, sizeof blank, "%-72s", "");
      draw_text(blank, 0, EDIT_Y, white_index);
      return;
    }
    if (key == SDLK_BACKSPACE) {
      if (length > 0) {
        edited[--length] = 0;
        redraw = true;
      }
      continue;
    }
    char c = key_character(key, shift_held());
    if (c && length < max_length) {
      edited[length++] = c;
      edited[length] = 0;
      redraw = true;
    }
  }
}

void enter_player_name() { edit_text(player_name, PLAYER_NAME_LEN, "Enter name:"); }

bool ask_key(const char* prompt, int* binding) {
  char text[80];
  text_x = 140;
  snprintf(text, sizeof text, "Press %s:", prompt ? prompt : "");
  draw_text_at_cursor(text);
  update_screen();
  Wait got = wait_for_key();
  if (got == Wait::QUIT) {
    repost_quit();
    return true;
  }
  if (got == Wait::NO_EVENTS) return true;
  int key = first_pressed();
  if (key == SDLK_ESCAPE) return true;
  *binding = key;
  snprintf(text, sizeof text, "%x", static_cast<unsigned>(key));
  draw_text_at_cursor(text);
  text_y += 16;
  update_screen();
  return false;
}

void remap_keys() {
  struct Step {
    const char* prompt;
    int* binding;
  };
  const Step steps[] = {
      {"key for moving up", &up_key},       {"key for moving down", &down_key},
      {"key for moving left", &left_key},   {"key for moving right", &right_key},
      {"key for digging left", &dig_left_key}, {"key for digging right", &dig_right_key},
  };
  static_assert(sizeof steps / sizeof steps[0] == 6, "six keys are remapped");
  int saved[6];
  for (int k = 0; k < 6; ++k) saved[k] = *steps[k].binding;

  clear_screen();
  text_x = 140;
  text_y = 160;
  draw_text_at_cursor("Remapping keys, press Escape to cancel");
  text_y += 32;
  for (const Step& step : steps) {
    if (ask_key(step.prompt, step.binding)) {
      for (int k = 0; k < 6; ++k) *steps[k].binding = saved[k];
      return;
    }
  }
  char path[PATH_SIZE];
  config_path(path, sizeof path);
  write_config(path);
}
