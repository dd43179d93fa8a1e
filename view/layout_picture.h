// SPDX-License-Identifier: GPL-2.0-or-later
// A stored layout drawn as a small picture of its field (the level chooser's).
#pragma once
#include <cstdint>

// A stored layout (180 bytes) as a picture of its field, a pixel of it for
// every LAYOUT_PICTURE_DIVISOR x LAYOUT_PICTURE_DIVISOR of the field as a run
// begins (144 x 90), drawn at x, y; nothing when it would leave the screen.
constexpr int LAYOUT_PICTURE_DIVISOR = 4;
void draw_layout_picture(const uint8_t* packed, int x, int y);
