// SPDX-License-Identifier: GPL-2.0-or-later
// The picture reader and writer: ByteRun1 both ways, the file layout, hostile
// files, the search for a picture and the screen capture.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "media/display.h"
#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
#include "shell/capture.h"
#include "tests/support/support.h"

using burk_test::read_file;
using burk_test::write_file;

namespace {

using Bytes = std::vector<uint8_t>;

std::string be16(int v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string hex(const char* s) {
  std::string out;
  unsigned v;
  int used = 0;
  // Steps by what sscanf consumed, so the last byte never reads past the end.
  while (sscanf(s, " %2x%n", &v, &used) == 1) {
    out += char(v);
    s += used;
  }
  return out;
}

// A chunk with its pad byte. A BODY goes last in a fixture, since the reader
// reads on right after the last packet.
std::string chunk(const char* id, const std::string& body) {
  std::string c = id + be32(uint32_t(body.size())) + body;
  if (body.size() & 1) c += '\0';
  return c;
}
std::string bmhd(int w, int h, int planes, int masking = 0, int compression = 1) {
  return chunk("BMHD", be16(w) + be16(h) + be16(0) + be16(0) + char(planes) + char(masking) + char(compression) +
                           char(0) + be16(0) + hex("00 00") + be16(w) + be16(h));
}
std::string form(const std::string& chunks) { return "FORM" + be32(uint32_t(4 + chunks.size())) + "ILBM" + chunks; }

struct TempDir {
  std::string path = burk_test::enter_temp_dir("ilbm");
  ~TempDir() { burk_test::leave_temp_dir(); }
};

const char* read_bytes(const std::string& bytes) {
  write_file("pic.lbm", bytes);
  return read_ilbm_path("pic.lbm");
}

// Marks the reader's buffers so that what a read leaves alone shows.
void mark_buffers() {
  if (!picture_buffer) read_ilbm_path("/nonexistent");
  ASSERT_NE(picture_buffer, nullptr);
  memset(picture_buffer, 0x77, PICTURE_BYTES);
  memset(picture_cmap, 0x55, sizeof picture_cmap);
}

int open_files() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d && readdir(d)) ++n;
  if (d) closedir(d);
  return n;
}

}  // namespace

TEST(PackByteRun1, PacksRowsByTheRules) {
  std::string distinct80, equal80(80, '\x2a');
  for (int i = 0; i < 80; ++i) distinct80 += char(i);
  struct Case {
    std::string row, packed;
  } cases[] = {
      {hex("05 05 05 01 02 02 03 03 03 03"), hex("FE 05 02 01 02 02 FD 03")},
      {hex("07"), hex("00 07")},
      {hex("07 07"), hex("01 07 07")},
      {hex("07 07 08"), hex("FF 07 00 08")},
      {hex("01 01 02 02 03 03"), hex("FF 01 FF 02 01 03 03")},
      {hex("09 09 09"), hex("FE 09")},
      {hex("01 02 02 03"), hex("03 01 02 02 03")},          // a pair after a literal stays literal
      {hex("01 02 02 02 03"), hex("00 01 FE 02 00 03")},    // three after a literal make a run
      {hex("01 01 01 01 02"), hex("FD 01 00 02")},
      {equal80, hex("B1 2A")},
      {distinct80, char(0x4f) + distinct80},
  };
  for (const Case& c : cases) {
    uint8_t out[256];
    int n = pack_byterun1(reinterpret_cast<const uint8_t*>(c.row.data()), int(c.row.size()), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.packed) << "row of " << c.row.size();
  }
}

TEST(ReadIlbm, DecodesPlanesAndPackets) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string file;
    int width, height;
    Bytes pixels;   // then the marking 0x77 of the earlier picture
  } cases[] = {
      {"plane 0 and plane 2 make 5", form(bmhd(8, 1, 3) + chunk("BODY", hex("01 80 00 FF 00 01 80 00"))), 8, 1,
       {5, 0, 0, 0, 0, 0, 0, 0}},
      {"-128 is no packet", form(bmhd(8, 1, 1) + chunk("BODY", hex("80 80 00 FF"))), 8, 1,
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"packets past the row are dropped", form(bmhd(8, 1, 2) + chunk("BODY", hex("02 F0 AA BB FD 0F"))), 8, 1,
       {1, 1, 1, 1, 2, 2, 2, 2}},
      {"the end of the file sets every bit", form(bmhd(8, 1, 8) + chunk("BODY", hex("00 0F"))), 8, 1,
       {254, 254, 254, 254, 255, 255, 255, 255}},
      {"no planes give colour 0", form(bmhd(8, 1, 0) + chunk("BODY", "")), 8, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"rows are whole words, only the width kept",
       form(bmhd(17, 2, 1, 0, 0) + chunk("BODY", hex("FF FF 80 FF 00 00 7F FF"))), 17, 2,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a packed row of an odd width", form(bmhd(9, 2, 1) + chunk("BODY", hex("01 FF 80 FF 00"))), 9, 2,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a mask plane is skipped",
       form(bmhd(8, 2, 2, 1, 0) + chunk("BODY", hex("F0 00 33 00 FF FF 0F 00 AA 00 00 00"))), 8, 2,
       {1, 1, 3, 3, 0, 0, 2, 2, 2, 0, 2, 0, 3, 1, 3, 1}},
      {"transparent colour adds no plane", form(bmhd(8, 1, 1, 2, 0) + chunk("BODY", hex("81 00"))), 8, 1,
       {1, 0, 0, 0, 0, 0, 0, 1}},
      {"nor does a lasso; a stored row cut by the end sets every bit",
       form(bmhd(16, 1, 1, 3, 0) + "BODY" + be32(1) + hex("00")), 16, 1,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"odd and unknown chunks are skipped with their pad",
       form(chunk("CRNG", "abc") + chunk("CMAP", "xyz") + bmhd(8, 1, 1) + chunk("ANNO", "q") +
            chunk("BODY", hex("00 C3"))),
       8, 1, {1, 1, 0, 0, 0, 0, 1, 1}},
      {"a BODY before the BMHD decodes nothing", form(chunk("BODY", "") + bmhd(8, 1, 1)), 8, 1, {}},
      {"widest row and longest run", form(bmhd(1024, 1, 1) + chunk("BODY", hex("81 AA"))), 1024, 1,
       [] { Bytes b; for (int i = 0; i < 1024; ++i) b.push_back(uint8_t(~i & 1)); return b; }()},
      {"identifier 0 ends the chunks", form(bmhd(8, 1, 1) + be32(0) + chunk("BODY", hex("00 FF"))), 8, 1, {}},
  };
  for (const Case& c : cases) {
    mark_buffers();
    EXPECT_EQ(read_bytes(c.file), nullptr) << c.what;
    EXPECT_EQ(picture_width(), c.width) << c.what;
    EXPECT_EQ(picture_height(), c.height) << c.what;
    Bytes got(picture_buffer, picture_buffer + c.pixels.size() + 4);
    Bytes want = c.pixels;
    want.insert(want.end(), 4, 0x77);
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(ReadIlbm, ShortColourMapReplacesOnlyItsEntries) {
  TempDir dir;
  mark_buffers();
  ASSERT_EQ(read_bytes(form(chunk("CMAP", hex("01 02 03 04 05 06")) + bmhd(8, 1, 1))), nullptr);
  EXPECT_EQ(Bytes(picture_cmap, picture_cmap + 8), (Bytes{1, 2, 3, 4, 5, 6, 0x55, 0x55}));
  EXPECT_EQ(picture_cmap[767], 0x55);
}

// Files players share: each is read or refused with one of the messages,
// and nothing is left open.
TEST(ReadIlbm, RefusesWhatDoesNotFit) {
  TempDir dir;
  std::string body_rows;   // 100 rows of 8 plane rows, each 40 zero bytes in one run
  for (int i = 0; i < 100 * 8; ++i) body_rows += hex("D9 00");
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"empty file", "", ILBM_NOT_IFF},
      {"cut in the header", std::string("FORM\0\0", 6), ILBM_NOT_IFF},
      {"not a FORM", "FORX" + be32(4) + "ILBM", ILBM_NOT_IFF},
      {"not an ILBM", "FORM" + be32(4) + "8SVX", ILBM_NOT_IFF},
      {"1,025 pixels wide", form(bmhd(1025, 1, 8)), ILBM_NOT_IFF},
      {"nine planes", form(bmhd(8, 1, 9)), ILBM_NOT_IFF},
      {"compression 2", form(bmhd(8, 1, 1, 0, 2)), ILBM_NOT_IFF},
      {"masking 4", form(bmhd(8, 1, 1, 4)), ILBM_NOT_IFF},
      {"the chunky PBM form", "FORM" + be32(4 + 28 + 10) + "PBM " + bmhd(8, 1, 8) + chunk("BODY", "01234567"),
       ILBM_NOT_IFF},
      {"64,320 pixels", form(bmhd(320, 201, 8)), ILBM_NOT_IFF},
      {"1,024 x 63", form(bmhd(1024, 63, 1)), ILBM_NOT_IFF},
      {"1,024 x 62", form(bmhd(1024, 62, 1)), nullptr},
      {"CMAP of 769 bytes", form(chunk("CMAP", std::string(769, 'c'))), ILBM_NOT_IFF},
      {"CMAP of 768 bytes", form(chunk("CMAP", std::string(768, 'c'))), nullptr},
      {"BMHD of 257 bytes", form(chunk("BMHD", std::string(257, '\0'))), ILBM_NOT_IFF},
      {"BMHD of 256 bytes", form(chunk("BMHD", std::string(256, '\0'))), nullptr},
      {"CMAP size cut by the end", form(std::string("CMAP\0\0", 6)), ILBM_NOT_IFF},
      {"two BODYs of 320 x 100 fill the buffer", form(bmhd(320, 100, 8) + "BODY" + be32(0) + body_rows +
                                                      "BODY" + be32(0) + body_rows),
       nullptr},
      {"a third BODY would overflow it", form(bmhd(320, 100, 8) + "BODY" + be32(0) + body_rows + "BODY" +
                                              be32(0) + body_rows + "BODY" + be32(0)),
       ILBM_NOT_IFF},
      {"chunk size beyond the file", form(bmhd(8, 1, 1) + "ANNO" + be32(0xfffffffe) + "abc"), nullptr},
  };
  int files = open_files();
  for (const Case& c : cases) {
    const char* got = read_bytes(c.file);
    EXPECT_EQ(got ? got : "(read)", c.message ? c.message : "(read)") << c.what;
  }
  EXPECT_EQ(read_ilbm_path("no-such.lbm"), ILBM_CANNOT_OPEN);
  EXPECT_EQ(open_files(), files);
  EXPECT_STREQ(ILBM_NOT_IFF, "Picture file must be in IFF format.\n");
  EXPECT_STREQ(ILBM_CANNOT_OPEN, "Cannot open picture file.\n");
  EXPECT_STREQ(ILBM_NO_MEMORY, "Could not allocate memory for picture.\n");
}

TEST(ReadIlbm, UsesTheFirstCandidateThatOpens) {
  TempDir dir;
  mkdir("burk", 0700);
  mkdir("data", 0700);
  std::string good = form(bmhd(8, 1, 1) + chunk("BODY", hex("00 FF")));
  EXPECT_EQ(read_ilbm("a.lbm"), ILBM_CANNOT_OPEN);
  write_file("data/a.lbm", good);
  EXPECT_EQ(read_ilbm("a.lbm"), nullptr);
  write_file("burk/a.lbm", "not a picture");
  EXPECT_EQ(read_ilbm("a.lbm"), ILBM_NOT_IFF);
}

namespace {

int source_width;
Bytes source_pixels;
void pattern_source(int y, uint8_t* out) {
  memcpy(out, source_pixels.data() + size_t(y) * size_t(source_width), size_t(source_width));
}

Bytes make_palette() {
  Bytes p(768);
  for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t(i * 7 + i / 3);
  return p;
}

uint32_t be32_at(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

}  // namespace

TEST(WriteIlbm, ReadsBackTheSamePixelsAndColours) {
  TempDir dir;
  const Bytes palette = make_palette();
  const int sizes[][2] = {{320, 200}, {640, 100}, {24, 3}, {13, 2}};
  for (auto [w, h] : sizes) {
    source_width = w;
    source_pixels.assign(size_t(w * h), 0);
    for (int i = 0; i < w * h; ++i)   // runs, pairs and single bytes
      source_pixels[size_t(i)] = uint8_t((i / 5) % 3 == 0 ? i / 7 : i * 37 + i / w);
    ASSERT_EQ(write_ilbm("rt.lbm", w, h, pattern_source, palette.data()), 0) << w;
    mark_buffers();
    ASSERT_EQ(read_ilbm_path("rt.lbm"), nullptr) << w;
    EXPECT_EQ(picture_width(), w);
    EXPECT_EQ(picture_height(), h);
    EXPECT_EQ(Bytes(picture_buffer, picture_buffer + w * h), source_pixels) << w;
    EXPECT_EQ(Bytes(picture_cmap, picture_cmap + 768), palette);

    std::string file = read_file("rt.lbm");
    ASSERT_GT(file.size(), 824u);
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(be32_at(file, 4), file.size() - 8);
    EXPECT_EQ(file.substr(8, 40 - 8), "ILBMBMHD" + be32(20) + be16(w) + be16(h) + be16(0) + be16(0) +
                                          hex("08 00 01 00") + be16(0) + hex("00 00") + be16(w) + be16(h));
    EXPECT_EQ(file.substr(40, 8), "CMAP" + be32(768));
    EXPECT_EQ(file.substr(816, 4), "BODY");
    EXPECT_EQ(be32_at(file, 820), file.size() - 824);
    EXPECT_EQ(file.size() % 2, 0u);
    struct stat st;
    ASSERT_EQ(stat("rt.lbm", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(WriteIlbm, PadsAnOddBody) {
  TempDir dir;
  source_width = 32;   // plane 0 bytes 01 02 03 04 pack to 5 bytes, the other planes to FD 00
  source_pixels.assign(32, 0);
  for (int i : {7, 14, 22, 23, 29}) source_pixels[size_t(i)] = 1;
  const Bytes palette = make_palette();
  ASSERT_EQ(write_ilbm("odd.lbm", 32, 1, pattern_source, palette.data()), 0);
  std::string file = read_file("odd.lbm");
  ASSERT_EQ(file.size(), 824u + 19 + 1);
  EXPECT_EQ(be32_at(file, 4), 836u);
  EXPECT_EQ(be32_at(file, 820), 20u);
  std::string body = hex("03 01 02 03 04");
  for (int j = 1; j < 8; ++j) body += hex("FD 00");
  EXPECT_EQ(file.substr(824), body + '\0');
}

TEST(WriteIlbm, RefusesOrKeepsTheOldFile) {
  TempDir dir;
  const Bytes palette = make_palette();
  source_width = 640;
  source_pixels.assign(640 * 480, 3);
  EXPECT_EQ(write_ilbm("wide.lbm", 641, 1, pattern_source, palette.data()), 1);
  EXPECT_EQ(write_ilbm("no-dir/x.lbm", 640, 1, pattern_source, palette.data()), 1);
  EXPECT_EQ(read_file("wide.lbm"), "");

  // A disk that fills up half-way: the old picture stays, the result says so.
  write_file("old.lbm", "old picture");
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = write_ilbm("old.lbm", 640, 480, pattern_source, palette.data());
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(read_file("old.lbm"), "old picture");
  EXPECT_EQ(read_file("old.lbm.new"), "");
}

TEST(CaptureScreen, TakesTheFirstFreeNumber) {
  struct Case {
    std::vector<const char*> present;
    const char* written;
  } cases[] = {
      {{}, "cap000.lbm"},
      {{"cap000.lbm", "cap001.lbm"}, "cap002.lbm"},
      {{"cap001.lbm"}, "cap000.lbm"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : c.present) write_file(name, "x");
    for (int i = 0; i < 256 * 3; ++i) current_palette[i] = uint8_t(255 - i);
    capture_screen();
    std::string file = read_file(c.written);
    ASSERT_GT(file.size(), 824u) << c.written;
    EXPECT_EQ(file.substr(20, 4), be16(640) + be16(480));
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 816), Bytes(current_palette, current_palette + 768));
    for (const char* name : c.present) EXPECT_EQ(read_file(name), "x");
  }
  TempDir dir;
  capture_screen();
  capture_screen();
  EXPECT_NE(read_file("cap000.lbm"), "");
  EXPECT_NE(read_file("cap001.lbm"), "");
}
