// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM reader: FORM ILBM with BMHD, CMAP and a BODY into 8-bit pixels.
//
// Pictures are files players share, so every field is checked against the
// fixed buffers before it is used: a picture that does not fit, or that is
// stored in a way this reader cannot show right, is refused with what is
// wrong and what is expected, instead of being read past a buffer or read
// as garbage.
#include "media/ilbm_read.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/safe_files.h"
#include "base/log.h"
#include "base/paths.h"

uint8_t* picture_buffer;
uint8_t picture_cmap[768];
namespace {
const char ILBM_NO_MEMORY[] = "Could not allocate memory for picture.\n";
const char ILBM_CANNOT_OPEN[] = "Cannot open picture file.\n";
const char ILBM_NOT_IFF[] = "Picture file must be in IFF format.\n";
const char ILBM_REFUSED[] = "The picture file cannot be read.\n";
char fault_text[200];
const char* last_message = "";
bool fault_not_iff;   // the fault says what kind of file it is instead
}
const char* const ilbm_fault = fault_text;

namespace {

constexpr int INPUT_SIZE = 1024;
constexpr int MAX_PLANES = 8;
constexpr int MAX_ROW_BYTES = 128;   // 1,024 pixels
constexpr int MAX_CMAP = 768;
constexpr int MAX_BMHD = 256;
constexpr int MASK_PLANE = 1;        // BMHD masking: a mask plane follows the colour planes
constexpr int MASK_LASSO = 3;        // highest masking value known (2, 3 add no plane)
constexpr int PACK_NONE = 0;         // BMHD compression: rows stored as they are
constexpr int PACK_BYTERUN1 = 1;
static_assert(MAX_ROW_BYTES * 8 <= PICTURE_BYTES, "one row must fit the picture buffer");
static_assert(sizeof picture_cmap == MAX_CMAP, "CMAP limit is the colour map's size");

constexpr uint32_t id(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}
constexpr uint32_t ID_FORM = id("FORM");
constexpr uint32_t ID_ILBM = id("ILBM");
constexpr uint32_t ID_BMHD = id("BMHD");
constexpr uint32_t ID_CMAP = id("CMAP");
constexpr uint32_t ID_BODY = id("BODY");
constexpr uint32_t ID_CAMG = id("CAMG");
constexpr uint32_t CAMG_HAM = 0x800;          // hold-and-modify
constexpr uint32_t CAMG_HALF_BRITE = 0x80;    // extra half-brite
constexpr uint32_t ID_END = 0xffffffffu;   // what next_u32 gives at end of file

// Reader state: one picture at a time.
int in_fd = -1;
uint8_t input[INPUT_SIZE];
int input_left;
int input_pos;
bool input_ended;

int width;
int height;
int row_bytes;   // whole 16-bit words per plane row
int planes;      // keeps its value from one picture to the next, as BMHD sets it
bool has_mask_plane;
int compression;
uint8_t plane_rows[MAX_PLANES][MAX_ROW_BYTES];
uint8_t mask_row[MAX_ROW_BYTES];
int out_pos;
bool have_bmhd;
int cmap_colours;

// The fault in words, always one line with its line feed.
__attribute__((format(printf, 1, 2))) const char* fault(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(fault_text, sizeof fault_text - 1, format, args);
  va_end(args);
  if (n < 0) n = 0;
  if (size_t(n) > sizeof fault_text - 2) n = int(sizeof fault_text - 2);
  fault_text[n] = '\n';
  fault_text[n + 1] = 0;
  return fault_text;
}

int next_byte() {
  if (input_left == 0) {
    if (input_ended) return -1;
    ssize_t got = read(in_fd, input, sizeof input);
    if (got <= 0) {
      input_ended = true;
      return -1;
    }
    input_left = int(got);
    input_pos = 0;
  }
  --input_left;
  return input[input_pos++];
}

uint32_t next_u32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int b = next_byte();
    if (b < 0) return ID_END;
    v = v << 8 | uint32_t(b);
  }
  return v;
}

int next_s8() {
  int b = next_byte();
  if (b < 0) return -1;
  return b > 127 ? b - 256 : b;
}

// Skips n bytes, or up to the end of the file.
void skip_bytes(uint64_t n) {
  while (n > 0) {
    if (input_left == 0) {
      if (next_byte() < 0) return;
      --n;
      continue;
    }
    int take = n < uint64_t(input_left) ? int(n) : input_left;
    input_left -= take;
    input_pos += take;
    n -= uint64_t(take);
  }
}

// Reads n bytes into out; bytes past the end of the file are left alone.
void read_bytes(uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    int b = next_byte();
    if (b < 0) return;
    out[i] = uint8_t(b);
  }
}

// One plane row of n bytes. Packets reaching past the row are taken whole;
// what lies beyond the row is dropped.
void unpack_byterun1(int n, uint8_t* out) {
  int pos = 0;
  while (n > 0) {
    int c = next_s8();
    if (c >= 0) {
      for (int i = 0; i <= c; ++i) {
        int b = next_byte();
        if (i < n) out[pos + i] = uint8_t(b);
      }
      if (c + 1 >= n) return;
      pos += c + 1;
      n -= c + 1;
    } else if (c != -128) {
      int b = next_byte();
      int count = 1 - c;
      for (int i = 0; i < count && i < n; ++i) out[pos + i] = uint8_t(b);
      if (count >= n) return;
      pos += count;
      n -= count;
    }
  }
}

// An uncompressed plane row; past the end of the file bytes read as 255,
// as they do in a packed row.
void read_plane_row(int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) out[i] = uint8_t(next_byte());
}

void next_plane_row(uint8_t* out) {
  if (compression == PACK_NONE)
    read_plane_row(row_bytes, out);
  else
    unpack_byterun1(row_bytes, out);
}

// The first width pixels of the row; the padding bits of the last word are
// not part of the picture.
void planes_to_chunky() {
  uint8_t* out = picture_buffer + out_pos;
  for (int x = 0; x < width; ++x) {
    int i = x >> 3, bit = 7 - (x & 7);
    int pixel = 0;
    for (int p = 0; p < planes; ++p) pixel |= ((plane_rows[p][i] >> bit) & 1) << p;
    *out++ = uint8_t(pixel);
  }
  out_pos += width;
}

// BMHD: the geometry, checked against the buffers.
const char* read_bmhd(uint64_t size, uint64_t padded) {
  if (padded > MAX_BMHD) return fault("its BMHD chunk is %llu bytes; a BMHD is 20", static_cast<unsigned long long>(size));
  uint8_t bmhd[MAX_BMHD] = {};
  read_bytes(bmhd, int(padded));
  int w = bmhd[0] << 8 | bmhd[1];
  int h = bmhd[2] << 8 | bmhd[3];
  int p = bmhd[8];
  int masking = bmhd[9];
  int packing = bmhd[10];
  int rb = (w + 15) / 16 * 2;
  if (p > MAX_PLANES)
    return fault("it has %d planes (a true-colour picture); at most 8 planes, 256 colours of a CMAP, are read",
                 p);
  if (rb > MAX_ROW_BYTES || long(h) * w > PICTURE_BYTES)
    return fault("it is %d x %d pixels; at most 1024 wide and 64000 pixels are read (a set is 320 x 200)", w, h);
  if (masking > MASK_LASSO) return fault("its masking is %d; 0 to 3 are known", masking);
  if (packing != PACK_NONE && packing != PACK_BYTERUN1)
    return fault("its compression is %d; stored rows (0) or ByteRun1 (1) are read", packing);
  width = w;
  height = h;
  planes = p;
  row_bytes = rb;
  has_mask_plane = masking == MASK_PLANE;
  compression = packing;
  have_bmhd = true;
  return nullptr;
}

// BODY: height rows of interleaved planes, appended at the output position.
const char* read_body() {
  if (!have_bmhd) return fault("its BODY comes before its BMHD; the BMHD must say the size first");
  if (long(out_pos) + long(height) * width > PICTURE_BYTES)
    return fault("its BODYs hold more than 64000 pixels");
  for (int y = 0; y < height; ++y) {
    for (int p = 0; p < planes; ++p) next_plane_row(plane_rows[p]);
    if (has_mask_plane) next_plane_row(mask_row);
    if (input_ended) return fault("the file ends in row %d of %d of its BODY (cut short?)", y + 1, height);
    planes_to_chunky();
  }
  return nullptr;
}

// What a file that is no IFF picture is, when it is a kind people convert from.
const char* other_kind(const uint8_t* head) {
  if (memcmp(head, "\x89PNG", 4) == 0) return "a PNG picture";
  if (memcmp(head, "GIF8", 4) == 0) return "a GIF picture";
  if (head[0] == 0xff && head[1] == 0xd8) return "a JPEG picture";
  if (head[0] == 'B' && head[1] == 'M') return "a BMP picture";
  if (head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return "a netpbm picture";
  return nullptr;
}

const char* read_open_file() {
  input_left = 0;
  input_pos = 0;
  input_ended = false;
  uint32_t form = next_u32();
  if (form != ID_FORM) {
    uint8_t head[4];
    for (int i = 0; i < 4; ++i) head[i] = uint8_t(form >> (24 - 8 * i));
    fault_not_iff = true;
    if (const char* kind = other_kind(head))
      return fault("Picture file must be in IFF format; this is %s (docs/art.md shows how to convert one)",
                   kind);
    return ILBM_NOT_IFF;
  }
  next_u32();
  uint32_t type = next_u32();
  if (type != ID_ILBM) {
    if (type == ID_END) return ILBM_NOT_IFF;
    char kind[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
    for (char& c : kind)
      if (c && (c < 32 || c > 126)) c = '?';
    return fault("it is an IFF FORM of type \"%s\"; an ILBM picture (planes) is read", kind);
  }
  width = height = row_bytes = 0;
  has_mask_plane = false;
  have_bmhd = false;
  cmap_colours = 0;
  compression = PACK_BYTERUN1;
  bool have_body = false;
  for (;;) {
    uint32_t chunk = next_u32();
    if (chunk == 0 || chunk == ID_END) break;
    uint32_t raw_size = next_u32();
    if (raw_size == ID_END && input_ended) return fault("the file ends inside a chunk's header (cut short?)");
    uint64_t size = raw_size;
    uint64_t padded = size + (size & 1);
    if (chunk == ID_BMHD) {
      if (const char* why = read_bmhd(size, padded)) return why;
    } else if (chunk == ID_BODY) {
      if (const char* why = read_body()) return why;
      have_body = true;
    } else if (chunk == ID_CMAP) {
      if (padded > MAX_CMAP) return fault("its CMAP is %llu bytes; at most 768 (256 colours)", static_cast<unsigned long long>(size));
      read_bytes(picture_cmap, int(padded));
      cmap_colours = int(size / 3);
    } else if (chunk == ID_CAMG && size >= 4) {
      uint32_t mode = next_u32();
      skip_bytes(padded - 4);
      if (mode & CAMG_HAM)
        return fault("it is a HAM (hold-and-modify) picture; save it with a colour map of at most 256 colours");
      if (mode & CAMG_HALF_BRITE)
        return fault("it is an extra-half-brite picture; save it with a colour map of at most 256 colours");
    } else {
      skip_bytes(padded);
    }
  }
  if (!have_bmhd) return fault("it has no BMHD, so no size; an ILBM picture has a BMHD and a BODY");
  if (!have_body) return fault("it has no BODY, so no pixels; an ILBM picture has a BMHD and a BODY");
  return nullptr;
}

const char* read_fd(int fd) {
  in_fd = fd;
  const char* result = read_open_file();
  close(fd);
  in_fd = -1;
  return result;
}

bool have_buffer() {
  if (!picture_buffer) picture_buffer = static_cast<uint8_t*>(calloc(PICTURE_BYTES, 1));
  out_pos = 0;
  return picture_buffer != nullptr;
}

}  // namespace

const char* ilbm_read_text(IlbmRead result) {
  switch (result) {
    case IlbmRead::OK: return "The picture was read.\n";
    case IlbmRead::NO_MEMORY: return ILBM_NO_MEMORY;
    case IlbmRead::CANNOT_OPEN: return ILBM_CANNOT_OPEN;
    case IlbmRead::NOT_IFF: return ILBM_NOT_IFF;
    case IlbmRead::REFUSED: return ILBM_REFUSED;
  }
  return ILBM_REFUSED;
}

const char* ilbm_read_message() { return last_message; }

namespace {

// The read's words kept for ilbm_read_message, and what they come to.
IlbmRead ended(const char* message) {
  last_message = message ? message : "";
  if (!message) return IlbmRead::OK;
  if (message == ILBM_NO_MEMORY) return IlbmRead::NO_MEMORY;
  if (message == ILBM_CANNOT_OPEN) return IlbmRead::CANNOT_OPEN;
  if (message == ILBM_NOT_IFF || fault_not_iff) return IlbmRead::NOT_IFF;
  return IlbmRead::REFUSED;
}

const char* find_and_read(const char* name) {
  if (!have_buffer()) return ILBM_NO_MEMORY;
  char path[PATH_SIZE];
  for (int k = 0;; ++k) {
    if (!build_path(path, sizeof path, name, k)) return ILBM_CANNOT_OPEN;
    // A FIFO or a device in the way is refused, never waited on.
    FileStatus status = FileStatus::OK;
    int fd = open_regular(path, &status);
    if (fd >= 0) return read_fd(fd);
    if (status == FileStatus::NOT_REGULAR) return ILBM_CANNOT_OPEN;
  }
}

const char* read_at(const char* path) {
  if (!have_buffer()) return ILBM_NO_MEMORY;
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) return ILBM_CANNOT_OPEN;
  return read_fd(fd);
}

}  // namespace

IlbmRead read_ilbm(const char* name) {
  fault_not_iff = false;
  return ended(find_and_read(name));
}

IlbmRead read_ilbm_path(const char* path) {
  fault_not_iff = false;
  return ended(read_at(path));
}

int picture_width() { return width; }
int picture_height() { return height; }
int picture_colours() { return cmap_colours; }

void free_picture_buffer() {
  free(picture_buffer);
  picture_buffer = nullptr;
}
