// Play-field drawing, sprites, the dirty-square queue, status lines, text helpers. (placeholder until written)
#include "play/draw.h"
#include <cstdlib>

// Holds the shared sprite, status-line and text-cursor state, which starts zeroed, behind drawing
// functions with empty bodies. Calling them changes neither the screen nor this state;
// alloc_sprite and pose_of return 0 whatever they are given, so a caller of alloc_sprite gets slot
// 0 each time.
SpriteState sprites;
bool full_update_pending;
bool top_line_changed;
char status_line[STATUS_WIDTH + 1];
char status_shown[STATUS_WIDTH];
int32_t text_x, text_y;
void clear_sprites() {}
int alloc_sprite() { return 0; }
void hide_sprite(int slot) {}
void erase_sprites() {}
void update_sprites() {}
void save_under_sprites() {}
void draw_sprites() {}
void release_sprites() {}
int pose_of(const Actor& actor) { return 0; }
void draw_field() {}
void redraw_cell(int cell) {}
void draw_cell_tile(int cell, int tile) {}
void queue_rect(int x, int y) {}
void clear_dirty() {}
void flush_dirty() {}
void clear_status_lines() {}
void status_text() {}
void status_refresh() {}
void draw_text(const char* text, int x, int y, int colour) {}
void draw_text_at_cursor(const char* text) {}
void draw_menu_line(const char* text) {}
void draw_centred_line(const char* text) {}
