// SPDX-License-Identifier: GPL-2.0-or-later
// The level store: one record file holding every layout and movie.
#pragma once
#include <cstdint>

constexpr int STORE_RECORDS = 800;   // records 0..799: levels 1..400

// Results of the store operations.
constexpr int STORE_CANNOT_OPEN = -1;     // read: cannot open; write: swap failed
constexpr int STORE_SHORT_HEADER = -2;
constexpr int STORE_BAD_MAGIC = -3;
constexpr int STORE_CANNOT_OPEN_FOR_WRITE = -4;
constexpr int STORE_BAD_INDEX = -5;
constexpr int STORE_CANNOT_CREATE_TEMP = -6;
// The store is damaged: count above 800, a directory running past the end of
// the file, or a record lying outside the file or over another. Neither
// operation touches such a store.
constexpr int STORE_DAMAGED = -7;
constexpr int STORE_BAD_LENGTH = -8;      // write_record with a negative length
constexpr int STORE_IO_ERROR = -200;

// Bytes read (> 0), 0 when absent, or a negative code.
int read_record(int index, uint8_t* buffer, int max_length);
// 0 on success or a negative code; length 0 deletes the record.
int write_record(int index, const uint8_t* data, int length);
bool write_be32(int fd, uint32_t value);
