// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM writer.
//
// A picture goes to "<path>.new" first and replaces the file only once it
// is complete on disk, so a save that fails half-way (disk full) leaves the
// old picture as it was.
#include "media/ilbm_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/safe_files.h"
#include "base/log.h"
#include "base/paths.h"

namespace {

// Encodes 8-bit pixels as an IFF FORM ILBM with BMHD, CMAP and a ByteRun1 BODY, and puts it on
// disk. Both entry points set the shared descriptor and run the same encoder. Each row comes from
// the caller's source, is split into eight bit planes, and each plane is packed and sent through
// one output buffer. Chunk lengths are patched in once known, so the descriptor must be seekable.
// A failed write only sets a flag, which the entry points test at the end. The state is static, so
// writes must not overlap.
constexpr int MAX_WIDTH = ILBM_MAX_WIDTH;
constexpr int MAX_PLANE_BYTES = MAX_WIDTH / 8;
constexpr int MAX_PACKET = 128;
constexpr int OUTPUT_SIZE = 4096;
// FORM plus one chunk inside it is the deepest nesting.
constexpr int CHUNK_DEPTH = 2;
static_assert(MAX_PLANE_BYTES <= MAX_PACKET, "a plane row fits one ByteRun1 packet");

// Writer state: one file at a time.
int out_fd = -1;
bool write_failed;
// Counts bytes still in the buffer too, so it runs ahead of what has reached the descriptor.
long position;   // file offset of the next byte
uint8_t output[OUTPUT_SIZE];
int output_used;
long chunk_stack[CHUNK_DEPTH];
int chunk_depth;
int plane_bytes;
uint8_t chunky_row[MAX_WIDTH];
uint8_t plane_row[MAX_PLANE_BYTES];
uint8_t packed_row[2 * MAX_PLANE_BYTES];

// Short writes are resumed and EINTR is retried. On any other failure the rest of the buffer is
// dropped, so encoding can run on to its end with the flag set.
void flush_output() {
  const uint8_t* p = output;
  while (output_used > 0) {
    ssize_t done = write(out_fd, p, size_t(output_used));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      write_failed = true;
      break;
    }
    p += done;
    output_used -= int(done);
  }
  output_used = 0;
}

void put_bytes(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    if (output_used == OUTPUT_SIZE) flush_output();
    output[output_used++] = bytes[i];
  }
  position += n;
}

void put_u8(int v) {
  uint8_t b = uint8_t(v);
  put_bytes(&b, 1);
}

void put_u16(int v) {
  uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  put_bytes(b, 2);
}

void put_u32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  put_bytes(b, 4);
}

void put_id(const char* id) { put_bytes(reinterpret_cast<const uint8_t*>(id), 4); }

// Remembers where the length field lies and fills it with zero until end_chunk knows the value.
void begin_chunk() {
  if (chunk_depth < CHUNK_DEPTH) chunk_stack[chunk_depth++] = position;
  put_u32(0);
}

void end_chunk() {
  if (position & 1) put_u8(0);
  if (chunk_depth == 0) return;
  long start = chunk_stack[--chunk_depth];
  // The 4 bytes of the length field itself do not count: BMHD's field is at 16 and its data ends
  // at 40, giving 40 - 16 - 4 = 20.
  uint32_t length = uint32_t(position - start - 4);
  uint8_t b[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  // The zero placeholder may still be buffered; flushed after the patch, it would overwrite the
  // length. pwrite leaves the file offset alone, so later output still appends.
  flush_output();
  if (pwrite(out_fd, b, 4, start) != 4) write_failed = true;
}

// Gathers bit j of each pixel, leftmost pixel in the top bit: pixels 5 0 0 0 0 0 0 1 give 0x81 for
// plane 0 and 0x80 for plane 2.
void chunky_to_plane(int j) {
  for (int i = 0; i < plane_bytes; ++i) {
    int v = 0;
    for (int k = 0; k < 8; ++k) v = v << 1 | ((chunky_row[8 * i + k] >> j) & 1);
    plane_row[i] = uint8_t(v);
  }
}

// Writes nothing for n = 0, which pack_byterun1 relies on when no literals wait before a run.
int put_literal(const uint8_t* bytes, int n, uint8_t* out) {
  int len = 0;
  while (n > 0) {
    int k = n < MAX_PACKET ? n : MAX_PACKET;
    out[len++] = uint8_t(k - 1);
    memcpy(out + len, bytes, size_t(k));
    len += k;
    bytes += k;
    n -= k;
  }
  return len;
}

// A run of 1 comes out as "00 v", which is the literal of that one byte.
int put_run(uint8_t v, int r, uint8_t* out) {
  int len = 0;
  while (r > 0) {
    int k = r < MAX_PACKET ? r : MAX_PACKET;
    // A run of 3 gets 254 and one of 128 gets 129.
    out[len++] = uint8_t(257 - k);
    out[len++] = v;
    r -= k;
  }
  return len;
}

}  // namespace

// Bytes from start on, waiting of them, are held back as literals while r counts the current run
// of v. For 1 2 2 3 3 3 the pair joins the literal, giving 02 01 02 02 FE 03.
int pack_byterun1(const uint8_t* row, int n, uint8_t* out) {
  if (n <= 0) return 0;
  int len = 0;
  uint8_t v = row[0];
  int r = 1;
  int waiting = 0;
  int start = 0;
  for (int i = 1; i < n; ++i) {
    uint8_t b = row[i];
    if (b == v) {
      ++r;
      continue;
    }
    // With literals waiting, a pair saves nothing as a run and would split the literal, so it
    // takes three; with none waiting, a pair is 2 bytes instead of 3.
    if ((waiting > 0 && r >= 3) || (waiting == 0 && r >= 2)) {
      len += put_literal(row + start, waiting, out + len);
      len += put_run(v, r, out + len);
      start = i;
      waiting = 0;
    } else {
      waiting += r;
    }
    v = b;
    r = 1;
  }
  if (r >= 3) {
    len += put_literal(row + start, waiting, out + len);
    len += put_run(v, r, out + len);
  } else {
    len += put_literal(row + start, waiting + r, out + len);
  }
  return len;
}

// The picture into the open out_fd.
static void write_picture(int w, int h, RowSource source, const uint8_t* cmap) {
  // Offsets count from zero, so out_fd must stand at the start of an empty file.
  chunk_depth = 0;
  position = 0;
  output_used = 0;
  write_failed = false;
  // A width of 321 gives 42 bytes, room for 336 pixels.
  plane_bytes = (w + 15) / 16 * 2;   // whole words, as ILBM rows are; 320 and 640 are already

  put_id("FORM");
  begin_chunk();
  put_id("ILBM");

  put_id("BMHD");
  begin_chunk();
  put_u16(w);
  put_u16(h);
  put_u16(0);
  put_u16(0);
  put_u8(8);   // planes
  put_u8(0);   // no mask
  put_u8(1);   // ByteRun1
  put_u8(0);
  put_u16(0);  // transparent colour
  put_u8(0);   // aspect
  put_u8(0);
  put_u16(w);  // page size
  put_u16(h);
  end_chunk();

  put_id("CMAP");
  begin_chunk();
  put_bytes(cmap, 768);
  end_chunk();

  put_id("BODY");
  begin_chunk();
  // The source fills w pixels; the padding up to the whole word stays zero from here.
  memset(chunky_row, 0, sizeof chunky_row);
  for (int y = 0; y < h; ++y) {
    source(y, chunky_row);
    for (int j = 0; j < 8; ++j) {
      chunky_to_plane(j);
      // Each plane row is packed by itself, so no packet crosses into the next plane or row.
      put_bytes(packed_row, pack_byterun1(plane_row, plane_bytes, packed_row));
    }
  }
  end_chunk();
  end_chunk();
  flush_output();
}

const char* ilbm_write_text(IlbmWrite result) {
  switch (result) {
    case IlbmWrite::OK: return "written";
    case IlbmWrite::CANNOT_CREATE: return "it cannot be replaced (read-only, a link or no regular file)";
    case IlbmWrite::WRITE_FAILED: return "a write failed";
    case IlbmWrite::TAKEN: return "something else is there already";
  }
  return "unknown";
}

IlbmWrite write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap) {
  // The width bound protects the static row buffers, and the height must fit BMHD's 16 bits. A
  // height of 0 passes and gives an empty BODY.
  if (w < 1 || w > MAX_WIDTH || h < 0 || h > 0xffff) return IlbmWrite::CANNOT_CREATE;
  char temp[PATH_SIZE];
  int n = snprintf(temp, sizeof temp, "%s.new", path);
  if (n < 0 || n >= int(sizeof temp)) return IlbmWrite::CANNOT_CREATE;
  // A link or a FIFO at the picture's name is not replaced; the temporary
  // file is created exclusively.
  struct stat old;
  if (check_replaceable(path, &old) != FileStatus::OK) return IlbmWrite::CANNOT_CREATE;
  Replacement r;
  if (begin_replace(&r, path, temp, &old, 0600) != FileStatus::OK) return IlbmWrite::CANNOT_CREATE;
  out_fd = r.fd;
  write_picture(w, h, source, cmap);
  out_fd = -1;
  if (write_failed) {
    abandon_replace(&r);
    return IlbmWrite::WRITE_FAILED;
  }
  return finish_replace(&r) == FileStatus::OK ? IlbmWrite::OK : IlbmWrite::WRITE_FAILED;
}

IlbmWrite write_new_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap) {
  FileStatus status = FileStatus::OK;
  sigset_t saved;
  hold_signals(&saved);
  out_fd = create_new_file(path, 0600, &status);
  if (out_fd < 0) {
    release_signals(&saved);
    return status == FileStatus::IN_WAY ? IlbmWrite::TAKEN : IlbmWrite::CANNOT_CREATE;
  }
  write_picture(w, h, source, cmap);
  // Errors of delayed writes may show up only in fsync or close, so both count before the result
  // is decided.
  if (fsync(out_fd) != 0) write_failed = true;
  if (close(out_fd) != 0) write_failed = true;
  out_fd = -1;
  // This path has no temporary file, so a failed picture is removed from its final name.
  if (write_failed) unlink(path);
  release_signals(&saved);
  return write_failed ? IlbmWrite::WRITE_FAILED : IlbmWrite::OK;
}
