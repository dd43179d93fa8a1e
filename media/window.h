// SPDX-License-Identifier: GPL-2.0-or-later
// The window: SDL start, the video mode, the scale and presenting the canvas.
#pragma once
#include "media/canvas.h"

#include <SDL/SDL.h>
#include <cstdint>

extern uint32_t video_flags;         // SDL_FULLSCREEN, 0 in a window
extern int window_scale_option;      // --scale 1 to 8; 0 picks the largest that fits

// The whole scale a window (or full screen) gets on a desktop of w x h
// (0: not known): the largest that fits, or the one requested when the
// desktop holds it; refused when it does not.
constexpr int DESKTOP_MARGIN_Y = 64;   // a window leaves this much of the height
struct WindowScale {
  int scale;
  bool refused;
};
WindowScale choose_window_scale(int desktop_w, int desktop_h, int requested, bool full);

enum class DisplayStatus : uint8_t {
  OK,
  NO_MEMORY,   // the picture or its buffers
  NO_SDL,      // SDL_Init failed (SDL_GetError tells why)
  MODE_KEPT,   // the mode asked for could not be set; the window is as it was
  NO_MODE,     // no mode could be set: there is no window any more
};
const char* display_status_text(DisplayStatus status);

// Opens SDL, the canvas and the window; at_exit (the program's orderly
// ending) runs at exit.
DisplayStatus display_init(void (*at_exit)());
// Frees the picture; the window goes with SDL_Quit (exit handler).
void display_close();
// Between a window and full screen at the desktop's size; the picture is
// presented anew. MODE_KEPT when the other kind could not be set.
DisplayStatus toggle_full_screen();
// Sets window_scale_option and opens the window anew with it (tests,
// benchmarks); MODE_KEPT when that mode could not be set.
DisplayStatus display_set_scale(int n);
bool display_full_screen();
int display_scale();                     // the window's whole scale, 1 to 8
// Window pixels to game pixels (clamped to the screen), and back to the
// top-left window pixel of a game pixel.
void window_to_game(int* x, int* y);
void game_to_window(int* x, int* y);

// Everything presented between these two reaches the window in one
// SDL_UpdateRects call: areas whose pixels the window already shows are
// dropped, the rest merged where that sends fewer pixels.
void begin_present();
void end_present();
// Joins touching rectangles where their bounding box covers no more pixels
// than they do apart (duplicates and contained ones go); gives the new count.
int merge_rects(SDL_Rect* rects, int count);
// What the last end_present handed to SDL.
struct PresentStats {
  int rects;
  long pixels;
};
PresentStats last_present();

void update_screen();
void update_rect(int x, int y, int w, int h);
void update_tile(int x, int y);
