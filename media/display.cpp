// The display: SDL start, the 8-bit mode, palette, tile cache and primitives. (placeholder until written)
#include "media/display.h"
#include <cstdlib>

SDL_Surface* screen;
uint8_t screen_palette[768];
int screen_colour_count;
uint8_t current_palette[768];
uint8_t black_index;
uint8_t white_index;
uint8_t* tile_cache;
uint8_t* under_store;
void display_init() {}
bool alloc_display_buffers() { return false; }
void free_display_buffers() {}
void screen_lock() {}
void screen_unlock() {}
uint8_t* screen_row(int y) { return nullptr; }
void reset_screen_palette() {}
void set_palette(const uint8_t* rgb) {}
void apply_screen_palette() {}
int nearest_colour(const uint8_t* rgb, int r, int g, int b) { return 0; }
void clear_screen() {}
void clear_tile(int x, int y) {}
void draw_tile(int x, int y, int slot) {}
void put_pixels24(int x, int y, const uint8_t* block) {}
void save_under(int x, int y, int slot) {}
void restore_under(int x, int y, int slot) {}
void fill_square(int x, int y, int size, int index) {}
void fill_square8(int x, int y, int index) {}
void frame_square(int x, int y, int size, int colour) {}
void frame_rect(int x, int y, int w, int h, int colour) {}
void toggle_marker(int x, int y) {}
void update_screen() {}
void update_rect(int x, int y, int w, int h) {}
void update_tile(int x, int y) {}
