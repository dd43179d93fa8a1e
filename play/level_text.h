// SPDX-License-Identifier: GPL-2.0-or-later
// The text form of a level layout: 15 lines of 24 characters, one per cell.
//
//   ' ' empty        '#' brick          '@' solid block    'H' ladder
//   '-' bar          'X' false brick    'S' escape ladder  '$' object
//   'E' enemy start  'P' hero start     '%' hidden-enemy brick
//   '*' flashing object
//
// Lines starting with ';' are comments. A line shorter than 24 characters is
// padded with empty cells.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char LEVEL_TEXT_LEGEND[12];   // character of each code 0..11

// Parses text into a 180-byte packed layout. Returns 0 on success, otherwise
// the 1-based line number of the first bad line (or 16 when rows are missing
// or too many); error gets a short description.
int parse_level_text(const char* text, uint8_t* packed, char* error, size_t error_size);
// Formats a packed layout as 15 lines ending in line feeds; returns the length
// (out needs 15 * 25 + 1 = 376 bytes), or -1 when a code has no character.
int format_level_text(const uint8_t* packed, char* out, size_t out_size);
