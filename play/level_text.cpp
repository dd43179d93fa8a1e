// SPDX-License-Identifier: GPL-2.0-or-later
// The text form of a level layout (content/levels, the tool's export/import).
#include "play/level_text.h"
#include "play/field.h"

#include <cstdio>
#include <cstring>

// Reads and writes levels as lines of characters, where a character's index in this table is its
// cell code. parse_level_text gathers the rows in a cell grid and packs them only after the whole
// text has passed, so a failed parse leaves the packed buffer untouched; format_level_text goes
// the other way from the packed bytes.
const char LEVEL_TEXT_LEGEND[12] = {' ', '#', '@', 'H', '-', 'X', 'S', '$', 'E', 'P', '%', '*'};

static int code_of(char c) {
  for (int i = 0; i < 12; i++)
    if (LEVEL_TEXT_LEGEND[i] == c) return i;
  return -1;
}

int parse_level_text(const char* text, uint8_t* packed, char* error, size_t error_size) {
  uint8_t cells[FIELD_ROWS][FIELD_COLUMNS];
  memset(cells, 0, sizeof cells);
  int row = 0;
  int line = 0;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, '\n');
    size_t len = end ? size_t(end - p) : strlen(p);
    line++;
    if (len > 0 && p[len - 1] == '\r') len--;
    // Comment lines add to the line number but not to the rows; an empty line within the field is
    // a row of empty cells.
    if (!(len > 0 && p[0] == ';')) {
      if (row >= FIELD_ROWS) {
        // Blank lines after the field are harmless.
        bool blank = true;
        for (size_t i = 0; i < len; i++) blank = blank && p[i] == ' ';
        if (!blank) {
          snprintf(error, error_size, "more than %d rows", FIELD_ROWS);
          return line;
        }
      } else {
        if (len > size_t(FIELD_COLUMNS)) {
          snprintf(error, error_size, "row longer than %d characters", FIELD_COLUMNS);
          return line;
        }
        for (size_t i = 0; i < len; i++) {
          int code = code_of(p[i]);
          if (code < 0) {
            snprintf(error, error_size, "unknown cell character '%c' in column %d", p[i], int(i) + 1);
            return line;
          }
          cells[row][i] = uint8_t(code);
        }
        row++;
      }
    }
    // The last line may lack a line feed; one that ends the text adds no extra row.
    if (!end) break;
    p = end + 1;
  }
  if (row < FIELD_ROWS) {
    snprintf(error, error_size, "only %d of %d rows", row, FIELD_ROWS);
    return 16;
  }
  // The left cell goes in the high half: 'H#' becomes 0x31.
  for (int r = 0; r < FIELD_ROWS; r++)
    for (int k = 0; k < FIELD_COLUMNS / 2; k++)
      packed[12 * r + k] = uint8_t(cells[r][2 * k] << 4 | cells[r][2 * k + 1]);
  if (error_size) error[0] = 0;
  return 0;
}

int format_level_text(const uint8_t* packed, char* out, size_t out_size) {
  if (out_size < size_t(FIELD_ROWS * (FIELD_COLUMNS + 1) + 1)) return -1;
  size_t n = 0;
  for (int r = 0; r < FIELD_ROWS; r++) {
    for (int c = 0; c < FIELD_COLUMNS; c++) {
      int byte = packed[12 * r + c / 2];
      int code = (c % 2 == 0) ? byte >> 4 : byte & 15;
      // Codes 12 to 15 have no character; the text written so far is then left without its ending
      // zero.
      if (code >= 12) return -1;
      out[n++] = LEVEL_TEXT_LEGEND[code];
    }
    out[n++] = '\n';
  }
  out[n] = 0;
  return int(n);
}
