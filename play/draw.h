// SPDX-License-Identifier: GPL-2.0-or-later
// Play-field drawing, sprites, the dirty-square queue, status lines, text helpers.
#pragma once
#include "play/actor.h"
#include <cstdint>

constexpr int SPRITE_SLOTS = 16;
constexpr int32_t SPRITE_VISIBLE = 0x80;
constexpr int32_t SPRITE_DRAWN = 0x01;
constexpr int DIRTY_QUEUE_SIZE = 64;
constexpr int STATUS_WIDTH = 72;

struct Sprite {
  int32_t flags;
  int32_t x;
  int32_t y;
  int32_t tile;
};

struct SpriteState {
  Sprite sprite[SPRITE_SLOTS];
};
extern SpriteState sprites;

extern bool full_update_pending;
extern bool top_line_changed;
extern char status_line[STATUS_WIDTH + 1];
extern char status_shown[STATUS_WIDTH];
extern int32_t text_x, text_y;

void clear_sprites();
int alloc_sprite();                 // slot, or NO_SPRITE when all are busy
void hide_sprite(int slot);
void erase_sprites();
void update_sprites();
void save_under_sprites();
void draw_sprites();
void release_sprites();
int pose_of(const Actor& actor);

void draw_field();
// The centred words under the field: text (at most 26 characters), or with
// null the run's own: the player's name, or how to reach the menu.
void draw_bottom_line(const char* text);
void redraw_cell(int cell);
void draw_cell_tile(int cell, int tile);

void queue_rect(int x, int y);
void clear_dirty();
void flush_dirty();

void clear_status_lines();
void status_text();
void status_refresh();

void draw_text(const char* text, int x, int y, int colour);
void draw_text_at_cursor(const char* text);
void draw_menu_line(const char* text);
void draw_centred_line(const char* text);
