// SPDX-License-Identifier: GPL-2.0-or-later
// The text form of a movie (content/movies, the tool):
//
//   ; comments start with a semicolon
//   score 43450
//   name grey mole
//   phase 1
//   102:3 16:2 1:0 5:3 ...      count:Action pairs, in tick order, any layout
//
// The name is at most 16 characters; score, name and phase must come before
// the pairs.
#pragma once
#include <cstddef>
#include <cstdint>

// Parses text into movie bytes (at most capacity). Returns the movie's length
// (21 + 2 * pairs), or -line for the first bad line; error gets a description.
int parse_movie_text(const char* text, uint8_t* out, int capacity, char* error, size_t error_size);
// Formats movie bytes as text, twelve pairs a line; returns the length or -1
// when out is too small.
int format_movie_text(const uint8_t* movie, int length, char* out, size_t out_size);
