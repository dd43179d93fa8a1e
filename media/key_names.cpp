// SPDX-License-Identifier: GPL-2.0-or-later
// Key names of our own, the same on the desktop and in the browser.
#include "media/key_names.h"

#include <SDL/SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct KeyName {
  int16_t symbol;
  const char* name;
};

// Punctuation is named in words: the font lacks some of the signs, and a
// "/" or "-" would read as a separator on the menu.
constexpr KeyName KEY_NAMES[] = {
    {SDLK_BACKSPACE, "BACKSPACE"},
    {SDLK_TAB, "TAB"},
    {SDLK_CLEAR, "CLEAR"},
    {SDLK_RETURN, "RETURN"},
    {SDLK_PAUSE, "PAUSE"},
    {SDLK_ESCAPE, "ESCAPE"},
    {SDLK_SPACE, "SPACE"},
    {SDLK_EXCLAIM, "EXCLAMATION MARK"},
    {SDLK_QUOTEDBL, "DOUBLE QUOTE"},
    {SDLK_HASH, "HASH"},
    {SDLK_DOLLAR, "DOLLAR"},
    {SDLK_AMPERSAND, "AMPERSAND"},
    {SDLK_QUOTE, "QUOTE"},
    {SDLK_LEFTPAREN, "LEFT PARENTHESIS"},
    {SDLK_RIGHTPAREN, "RIGHT PARENTHESIS"},
    {SDLK_ASTERISK, "ASTERISK"},
    {SDLK_PLUS, "PLUS"},
    {SDLK_COMMA, "COMMA"},
    {SDLK_MINUS, "MINUS"},
    {SDLK_PERIOD, "PERIOD"},
    {SDLK_SLASH, "SLASH"},
    {SDLK_0, "0"},
    {SDLK_1, "1"},
    {SDLK_2, "2"},
    {SDLK_3, "3"},
    {SDLK_4, "4"},
    {SDLK_5, "5"},
    {SDLK_6, "6"},
    {SDLK_7, "7"},
    {SDLK_8, "8"},
    {SDLK_9, "9"},
    {SDLK_COLON, "COLON"},
    {SDLK_SEMICOLON, "SEMICOLON"},
    {SDLK_LESS, "LESS"},
    {SDLK_EQUALS, "EQUALS"},
    {SDLK_GREATER, "GREATER"},
    {SDLK_QUESTION, "QUESTION MARK"},
    {SDLK_AT, "AT"},
    {SDLK_LEFTBRACKET, "LEFT BRACKET"},
    {SDLK_BACKSLASH, "BACKSLASH"},
    {SDLK_RIGHTBRACKET, "RIGHT BRACKET"},
    {SDLK_CARET, "CARET"},
    {SDLK_UNDERSCORE, "UNDERSCORE"},
    {SDLK_BACKQUOTE, "BACKQUOTE"},
    {SDLK_a, "A"},
    {SDLK_b, "B"},
    {SDLK_c, "C"},
    {SDLK_d, "D"},
    {SDLK_e, "E"},
    {SDLK_f, "F"},
    {SDLK_g, "G"},
    {SDLK_h, "H"},
    {SDLK_i, "I"},
    {SDLK_j, "J"},
    {SDLK_k, "K"},
    {SDLK_l, "L"},
    {SDLK_m, "M"},
    {SDLK_n, "N"},
    {SDLK_o, "O"},
    {SDLK_p, "P"},
    {SDLK_q, "Q"},
    {SDLK_r, "R"},
    {SDLK_s, "S"},
    {SDLK_t, "T"},
    {SDLK_u, "U"},
    {SDLK_v, "V"},
    {SDLK_w, "W"},
    {SDLK_x, "X"},
    {SDLK_y, "Y"},
    {SDLK_z, "Z"},
    {SDLK_DELETE, "DELETE"},
    {SDLK_KP0, "KP 0"},
    {SDLK_KP1, "KP 1"},
    {SDLK_KP2, "KP 2"},
    {SDLK_KP3, "KP 3"},
    {SDLK_KP4, "KP 4"},
    {SDLK_KP5, "KP 5"},
    {SDLK_KP6, "KP 6"},
    {SDLK_KP7, "KP 7"},
    {SDLK_KP8, "KP 8"},
    {SDLK_KP9, "KP 9"},
    {SDLK_KP_PERIOD, "KP PERIOD"},
    {SDLK_KP_DIVIDE, "KP DIVIDE"},
    {SDLK_KP_MULTIPLY, "KP MULTIPLY"},
    {SDLK_KP_MINUS, "KP MINUS"},
    {SDLK_KP_PLUS, "KP PLUS"},
    {SDLK_KP_ENTER, "KP ENTER"},
    {SDLK_KP_EQUALS, "KP EQUALS"},
    {SDLK_UP, "UP"},
    {SDLK_DOWN, "DOWN"},
    {SDLK_RIGHT, "RIGHT"},
    {SDLK_LEFT, "LEFT"},
    {SDLK_INSERT, "INSERT"},
    {SDLK_HOME, "HOME"},
    {SDLK_END, "END"},
    {SDLK_PAGEUP, "PAGE UP"},
    {SDLK_PAGEDOWN, "PAGE DOWN"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
    {SDLK_F13, "F13"},
    {SDLK_F14, "F14"},
    {SDLK_F15, "F15"},
    {SDLK_NUMLOCK, "NUM LOCK"},
    {SDLK_CAPSLOCK, "CAPS LOCK"},
    {SDLK_SCROLLOCK, "SCROLL LOCK"},
    {SDLK_RSHIFT, "RIGHT SHIFT"},
    {SDLK_LSHIFT, "LEFT SHIFT"},
    {SDLK_RCTRL, "RIGHT CTRL"},
    {SDLK_LCTRL, "LEFT CTRL"},
    {SDLK_RALT, "RIGHT ALT"},
    {SDLK_LALT, "LEFT ALT"},
    {SDLK_RMETA, "RIGHT META"},
    {SDLK_LMETA, "LEFT META"},
#ifndef __EMSCRIPTEN__   // the browser's SDL gives Meta and Super one symbol each side
    {SDLK_LSUPER, "LEFT SUPER"},
    {SDLK_RSUPER, "RIGHT SUPER"},
#endif
    {SDLK_MODE, "ALT GR"},
    {SDLK_COMPOSE, "COMPOSE"},
    {SDLK_HELP, "HELP"},
    {SDLK_PRINT, "PRINT"},
    {SDLK_SYSREQ, "SYSREQ"},
    {SDLK_BREAK, "BREAK"},
    {SDLK_MENU, "MENU"},
    {SDLK_POWER, "POWER"},
#ifndef __EMSCRIPTEN__   // the browser's SDL has no euro key (the symbol is the 2's)
    {SDLK_EURO, "EURO"},
#endif
    {SDLK_UNDO, "UNDO"},
};
constexpr int KEY_NAME_COUNT = sizeof KEY_NAMES / sizeof KEY_NAMES[0];
static_assert(KEY_NAME_COUNT <= SDLK_LAST, "at most one name a symbol");

// The browser's SDL numbers the keys otherwise (its symbols do not rise in
// this order), so only each symbol once is checked.
constexpr bool symbols_once() {
  for (int i = 0; i < KEY_NAME_COUNT; ++i)
    for (int j = i + 1; j < KEY_NAME_COUNT; ++j)
      if (KEY_NAMES[i].symbol == KEY_NAMES[j].symbol) return false;
  return true;
}
static_assert(symbols_once(), "each symbol once");

}  // namespace

const char* key_table_name(int symbol) {
  for (const KeyName& k : KEY_NAMES)
    if (k.symbol == symbol) return k.name;
  return nullptr;
}

void key_name(int symbol, char* out, size_t out_size) {
  if (!out || out_size == 0) return;
  const char* name = key_table_name(symbol);
  if (name) {
    snprintf(out, out_size, "%s", name);
    return;
  }
  // A key the table lacks (an international one): SDL's word for it, if any.
  const char* sdl = symbol > 0 && symbol < SDLK_LAST ? SDL_GetKeyName(static_cast<SDLKey>(symbol)) : nullptr;
  if (!sdl || !sdl[0] || strcmp(sdl, "unknown key") == 0) sdl = "unnamed key";
  size_t n = 0;
  for (; sdl[n] && n + 1 < out_size; ++n) {
    char c = sdl[n];
    out[n] = c == '_' ? ' ' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out[n] = 0;
}
