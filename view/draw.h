// SPDX-License-Identifier: GPL-2.0-or-later
// Play-field drawing, sprites, the dirty-square queue (and, through text_lines.h, the words).
#pragma once
#include "play/run.h"
#include "view/text_lines.h"
#include <array>
#include <cstdint>

constexpr int DIRTY_QUEUE_SIZE = 64;
constexpr int STATUS_WIDTH = 72;

// The tiles the four icons under the field show (-1: none).
struct IconTiles {
  int16_t tile[4];
};

// What the view has drawn, so that a frame draws and presents only what
// changed. view_reset forgets it as far as the window goes.
struct ViewState {
  // What each slot put on the screen when it was last drawn. A figure whose
  // square nothing has drawn over since, and whose picture and place stay,
  // is left there: the frame neither erases nor draws it again.
  struct ShownSprite {
    bool valid;
    int32_t x, y, tile;
    uint32_t tiles;   // tile_cache_version it was drawn from
  };
  std::array<ShownSprite, SPRITE_SLOTS> shown_sprite;
  // Slots still on the screen after defer_erase_sprites; each is put back
  // (restored) as soon as anything is drawn or presented over it.
  uint32_t held;
  // Of those, the ones save_under_sprites found unchanged: draw_sprites skips them.
  uint32_t kept;
  // Squares drawn this frame, presented at its end.
  struct DirtySquare {
    int16_t x;
    int16_t y;
  };
  std::array<DirtySquare, DIRTY_QUEUE_SIZE> dirty;
  int dirty_count;
  IconTiles icons;
  char status_line[STATUS_WIDTH + 1];   // the top line as the run has it
  char status_shown[STATUS_WIDTH];      // as it is drawn
  bool whole;                           // the next present sends the whole picture
  bool top_line_changed;                // the top line is presented at the frame's end
};
extern ViewState view;

// The window is to be sent the whole picture at the frame's end: for
// drawing that changed more than its squares tell.
void view_reset();
// The frame's one present: the whole picture after view_reset (or a queue
// that overflowed), otherwise the squares queued and the top line.
void view_present();
// The run's top line to show (cut at STATUS_WIDTH), drawn when the status
// refreshes.
void view_set_status_line(const char* words);
// The top line was drawn over: presented at the frame's end.
void view_top_line_drawn();

void erase_sprites(Run& run);
// The frame's erase: a figure that nothing has drawn over since it was
// drawn stays on the screen. It is put back the moment anything is drawn
// or presented over it; save_under_sprites puts back those that changed or
// that a changed one reaches, and draw_sprites skips the rest. The screen
// ends every frame as erase_sprites would have left it.
void defer_erase_sprites(Run& run);
// Off: defer_erase_sprites is erase_sprites (tests compare the two).
extern bool keep_still_sprites;
struct SpriteCounts {
  long drawn;      // pictures drawn by draw_sprites
  long kept;       // figures it left standing
  long restored;   // squares put back from the under-store
};
SpriteCounts sprite_counts();
void update_sprites(Run& run);
void save_under_sprites(Run& run);
void draw_sprites(const Run& run);
void release_sprites(Run& run);
int pose_of(const Run& run, const Actor& actor);

void draw_field(const Run& run);
// The tiles of a cell of the field, in the order they are drawn: the
// background (not under brick and block, which cover it), its shade, then
// what the cell holds (at most 3). Returns how many.
int cell_tiles(const uint8_t* map, int cell, int* tiles);
void redraw_cell(const Run& run, int cell);
// Draws the cell as holding code (what it held when the event was made).
void redraw_cell_as(const Run& run, int cell, int code);
void draw_cell_tile(int cell, int tile);

// Draws what a tick (or the start of a run) reported, in order.
void draw_tick_events(const Run& run, const TickEvents& events);
void clear_indicators();            // the four icons at the bottom left
// The tiles those icons show, to put them back as they were.
IconTiles icons_shown();
void show_icons(const IconTiles& icons);
void redraw_icons();   // the icons shown, drawn again over what was drawn on them

void queue_rect(int x, int y);
void clear_dirty();
void flush_dirty();

