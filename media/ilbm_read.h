// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM reader: FORM ILBM with BMHD, CMAP and a BODY (stored or ByteRun1) into 8-bit pixels.
#pragma once
#include <cstdint>

constexpr int PICTURE_BYTES = 64000;

extern uint8_t* picture_buffer;     // 64,000 bytes, allocated at the first read
extern uint8_t picture_cmap[768];

// What came of reading a picture.
enum class IlbmRead : uint8_t {
  OK,
  NO_MEMORY,     // no picture buffer
  CANNOT_OPEN,   // no such file, or no regular file
  NOT_IFF,       // no IFF FORM (ilbm_fault may name the kind it is)
  REFUSED,       // an IFF file this reader does not read, or one cut short
};
// The result in words, one line ending in a line feed ("Cannot open
// picture file.\n").
const char* ilbm_read_text(IlbmRead result);
// What the last read came to, as the player is told it: ilbm_fault when the
// picture said more (what is wrong and what is expected, one line ending in a
// line feed: "a HAM picture ...", "the file ends in row 12 of 200"), else the
// result's text.
extern const char* const ilbm_fault;
const char* ilbm_read_message();
IlbmRead read_ilbm(const char* name);
// The same, from an explicit path (no search).
IlbmRead read_ilbm_path(const char* path);
// Geometry of the picture last read.
int picture_width();
int picture_height();
// Colours the picture's CMAP gave (0 when it had none).
int picture_colours();
void free_picture_buffer();
