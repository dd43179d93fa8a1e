// Text: the 8 x 12 font taken from the fixture set. (placeholder until written)
#include "media/text.h"
#include <cstdlib>

const char FONT_CHARSET[] = "";
uint8_t glyph_table[128];
void build_glyph_table() {}
void draw_char(int x, int y, int character, int colour) {}
