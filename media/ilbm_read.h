// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM reader: FORM ILBM with BMHD, CMAP and a BODY (stored or ByteRun1) into 8-bit pixels.
#pragma once
#include <cstdint>

constexpr int PICTURE_BYTES = 64000;

extern uint8_t* picture_buffer;     // 64,000 bytes, allocated at the first read
extern uint8_t picture_cmap[768];

extern const char ILBM_NO_MEMORY[];   // "Could not allocate memory for picture.\n"
extern const char ILBM_CANNOT_OPEN[]; // "Cannot open picture file.\n"
extern const char ILBM_NOT_IFF[];     // "Picture file must be in IFF format.\n"

// Null on success, otherwise one of the three messages above or
// ilbm_fault: what is wrong with the picture and what is expected, one line
// ending in a line feed ("a HAM picture ...", "the file ends in row 12 of 200").
extern const char* const ilbm_fault;
const char* read_ilbm(const char* name);
// The same, from an explicit path (no search).
const char* read_ilbm_path(const char* path);
// Geometry of the picture last read.
int picture_width();
int picture_height();
// Colours the picture's CMAP gave (0 when it had none).
int picture_colours();
void free_picture_buffer();
