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

// High byte first, as IFF wants it: be16(320) gives 01 40. The braces build the string from single
// characters, so zero bytes count and be16(0) is two bytes long.
std::string be16(int v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Turns text such as "01 FF" into bytes, at most two digits at a time, and stops at the end or at
// the first thing that is not hex. %n does not count in the result of sscanf, hence the comparison
// with 1.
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
  // The size field is already written and leaves the pad out: chunk("ANNO", "q") says 1 but takes
  // 10 bytes.
  if (body.size() & 1) c += '\0';
  return c;
}
// The body is the standard 20 bytes: size, position, planes, masking, compression, a pad byte,
// transparent colour, aspect and page size. With its header the chunk takes 28 bytes, a number the
// offsets in the writer's tests rely on.
std::string bmhd(int w, int h, int planes, int masking = 0, int compression = 1) {
  return chunk("BMHD", be16(w) + be16(h) + be16(0) + be16(0) + char(planes) + char(masking) + char(compression) +
                           char(0) + be16(0) + hex("00 00") + be16(w) + be16(h));
}
// The FORM size counts the type "ILBM" and the chunks, but not the eight bytes of "FORM" and the
// size itself.
std::string form(const std::string& chunks) { return "FORM" + be32(uint32_t(4 + chunks.size())) + "ILBM" + chunks; }

// Entering happens in the member's initializer, before the test writes its first file by a
// relative name. The destructor also runs when a failed ASSERT returns early, so the next test
// does not start in the old directory.
struct TempDir {
  std::string path = burk_test::enter_temp_dir("ilbm");
  ~TempDir() { burk_test::leave_temp_dir(); }
};

// Needs a live TempDir, since it overwrites the same relative name on each call. The picture
// itself is left in the reader's globals, where the tests look for it.
IlbmRead read_bytes(const std::string& bytes) {
  write_file("pic.lbm", bytes);
  return read_ilbm_path("pic.lbm");
}

// Marks the reader's buffers so that what a read leaves alone shows.
void mark_buffers() {
  // The reader sets up its buffer on a read, even one that cannot open its file, so a failing read
  // is enough to get it. A failed ASSERT here leaves only this function; the calling test runs on.
  if (!picture_buffer) read_ilbm_path("/nonexistent");
  ASSERT_NE(picture_buffer, nullptr);
  memset(picture_buffer, 0x77, PICTURE_BYTES);
  memset(picture_cmap, 0x55, sizeof picture_cmap);
}

int open_files() {
  // The count includes "." and ".." and the descriptor of the listing itself. These are the same
  // in each call, so only the difference between two counts means anything.
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d && readdir(d)) ++n;
  if (d) closedir(d);
  return n;
}

}  // namespace

// A header byte n from 0 to 127 is followed by n + 1 literal bytes; a negative one, -n, repeats
// the next byte n + 1 times. So FE 05 is three times 05, B1 (-79) a run of 80, and 4F heads 80
// literals. A pair becomes a run only when it starts a packet and more bytes follow: 07 07 08
// packs to FF 07 00 08, but 07 07 alone to 01 07 07.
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
    // Room to spare: the longest result is 81 bytes, a header and the 80 distinct ones.
    uint8_t out[256];
    int n = pack_byterun1(reinterpret_cast<const uint8_t*>(c.row.data()), int(c.row.size()), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.packed) << "row of " << c.row.size();
  }
}

// In the first case a row of 8 pixels still takes a whole word, two bytes, in each plane. 01 80 00
// sets the first pixel's bit in plane 0, FF 00 clears plane 1 and 01 80 00 sets the bit in plane
// 2: 1 + 4 = 5. In the case of the dropped packets, 02 F0 AA BB brings three bytes for a row of
// two, so BB is lost and plane 1 starts afresh with FD 0F.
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
      {"-128 is no packet", form(bmhd(8, 1, 1) + chunk("BODY", hex("80 80 01 FF FF"))), 8, 1,
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"packets past the row are dropped", form(bmhd(8, 1, 2) + chunk("BODY", hex("02 F0 AA BB FD 0F"))), 8, 1,
       {1, 1, 1, 1, 2, 2, 2, 2}},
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
      {"nor does a lasso", form(bmhd(16, 1, 1, 3, 0) + chunk("BODY", hex("00 FF"))), 16, 1,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"odd and unknown chunks are skipped with their pad",
       form(chunk("CRNG", "abc") + chunk("CMAP", "xyz") + bmhd(8, 1, 1) + chunk("ANNO", "q") +
            chunk("BODY", hex("01 C3 00"))),
       8, 1, {1, 1, 0, 0, 0, 0, 1, 1}},
      {"widest row and longest run", form(bmhd(1024, 1, 1) + chunk("BODY", hex("81 AA"))), 1024, 1,
       [] { Bytes b; for (int i = 0; i < 1024; ++i) b.push_back(uint8_t(~i & 1)); return b; }()},
  };
  for (const Case& c : cases) {
    // Marking anew for each case keeps the pixels of the case before from passing for this one's.
    mark_buffers();
    EXPECT_EQ(read_bytes(c.file), IlbmRead::OK) << c.what;
    EXPECT_EQ(picture_width(), c.width) << c.what;
    EXPECT_EQ(picture_height(), c.height) << c.what;
    // Four bytes more than the picture holds are compared, and they must still be 0x77. This
    // catches a reader that stores the padding of a row: the 17 x 2 picture must fill 34 bytes,
    // not 64.
    Bytes got(picture_buffer, picture_buffer + c.pixels.size() + 4);
    Bytes want = c.pixels;
    want.insert(want.end(), 4, 0x77);
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(ReadIlbm, ShortColourMapReplacesOnlyItsEntries) {
  TempDir dir;
  mark_buffers();
  ASSERT_EQ(read_bytes(form(chunk("CMAP", hex("01 02 03 04 05 06")) + bmhd(8, 1, 1) + chunk("BODY", hex("FF 00")))),
            IlbmRead::OK);
  EXPECT_EQ(picture_colours(), 2);
  // Six bytes make two colours. The two bytes after them, and the last of the 768 below, must keep
  // the mark.
  EXPECT_EQ(Bytes(picture_cmap, picture_cmap + 8), (Bytes{1, 2, 3, 4, 5, 6, 0x55, 0x55}));
  EXPECT_EQ(picture_cmap[767], 0x55);
}

// Files players share: each is read or refused with what is wrong and what
// is expected, and nothing is left open.
TEST(ReadIlbm, RefusesWhatDoesNotFit) {
  TempDir dir;
  // Each such block is 320 x 100 = 32000 pixels, so two fill the 64000 exactly and a third has no
  // room. Those BODY chunks give their size as 0 and are read all the same: the rows to read
  // follow from the BMHD, not from the chunk's size.
  std::string body_rows;   // 100 rows of 8 plane rows, each 40 zero bytes in one run
  for (int i = 0; i < 100 * 8; ++i) body_rows += hex("D9 00");
  // 1024 x 62 is 63488 pixels and fits; one row more makes 64512 and is refused.
  std::string wide_rows;   // 62 rows of 128 zero bytes
  for (int i = 0; i < 62; ++i) wide_rows += hex("81 00");
  // One row of 8 pixels in one plane, for the cases where something other than the pixels is
  // tested.
  const std::string body = chunk("BODY", hex("01 FF 00"));
  const char* size_expected = "; at most 1024 wide and 64000 pixels are read (a set is 320 x 200)\n";
  const char* ham_expected = " picture; save it with a colour map of at most 256 colours\n";
  const std::string NOT_IFF = "Picture file must be in IFF format.\n";
  struct Case {
    const char* what;
    std::string file;
    // Several cases come in pairs on both sides of a limit, such as a CMAP of 768 and 769 bytes or
    // a BMHD of 256 and 257, so keep both halves when a limit changes.
    std::string message;   // empty: read
  } cases[] = {
      {"empty file", "", NOT_IFF},
      {"cut in the header", std::string("FORM\0\0", 6), NOT_IFF},
      {"not a FORM", "FORX" + be32(4) + "ILBM", NOT_IFF},
      {"a PNG", "\x89PNG\r\n\x1a\n", "Picture file must be in IFF format; this is a PNG picture (docs/art.md shows how to convert one)\n"},
      {"not an ILBM", "FORM" + be32(4) + "8SVX", "it is an IFF FORM of type \"8SVX\"; an ILBM picture (planes) is read\n"},
      {"1,025 pixels wide", form(bmhd(1025, 1, 8)), std::string("it is 1025 x 1 pixels") + size_expected},
      {"nine planes", form(bmhd(8, 1, 9)),
       "it has 9 planes (a true-colour picture); at most 8 planes, 256 colours of a CMAP, are read\n"},
      {"compression 2", form(bmhd(8, 1, 1, 0, 2)), "its compression is 2; stored rows (0) or ByteRun1 (1) are read\n"},
      {"masking 4", form(bmhd(8, 1, 1, 4)), "its masking is 4; 0 to 3 are known\n"},
      {"the chunky PBM form", "FORM" + be32(4 + 28 + 10) + "PBM " + bmhd(8, 1, 8) + chunk("BODY", "01234567"),
       "it is an IFF FORM of type \"PBM \"; an ILBM picture (planes) is read\n"},
      {"64,320 pixels", form(bmhd(320, 201, 8)), std::string("it is 320 x 201 pixels") + size_expected},
      {"1,024 x 63", form(bmhd(1024, 63, 1)), std::string("it is 1024 x 63 pixels") + size_expected},
      {"1,024 x 62", form(bmhd(1024, 62, 1) + chunk("BODY", wide_rows)), ""},
      {"CMAP of 769 bytes", form(chunk("CMAP", std::string(769, 'c'))), "its CMAP is 769 bytes; at most 768 (256 colours)\n"},
      {"CMAP of 768 bytes", form(chunk("CMAP", std::string(768, 'c')) + bmhd(8, 1, 1) + body), ""},
      {"BMHD of 257 bytes", form(chunk("BMHD", std::string(257, '\0'))), "its BMHD chunk is 257 bytes; a BMHD is 20\n"},
      {"BMHD of 256 bytes", form(chunk("BMHD", std::string(256, '\0')) + chunk("BODY", "")), ""},
      {"CMAP size cut by the end", form(std::string("CMAP\0\0", 6)), "the file ends inside a chunk's header (cut short?)\n"},
      {"two BODYs of 320 x 100 fill the buffer", form(bmhd(320, 100, 8) + "BODY" + be32(0) + body_rows +
                                                      "BODY" + be32(0) + body_rows),
       ""},
      {"a third BODY would overflow it", form(bmhd(320, 100, 8) + "BODY" + be32(0) + body_rows + "BODY" +
                                              be32(0) + body_rows + "BODY" + be32(0)),
       "its BODYs hold more than 64000 pixels\n"},
      {"chunk size beyond the file", form(bmhd(8, 1, 1) + body + "ANNO" + be32(0xfffffffe) + "abc"), ""},
      {"a packed BODY cut short", form(bmhd(8, 2, 8) + chunk("BODY", std::string(8, '\x01') + hex("FF 00 00 0F"))),
       "the file ends in row 1 of 2 of its BODY (cut short?)\n"},
      {"a stored BODY cut short", form(bmhd(16, 1, 1, 3, 0) + "BODY" + be32(1) + hex("00")),
       "the file ends in row 1 of 1 of its BODY (cut short?)\n"},
      {"a BODY before the BMHD", form(chunk("BODY", "") + bmhd(8, 1, 1)),
       "its BODY comes before its BMHD; the BMHD must say the size first\n"},
      {"identifier 0 ends the chunks", form(bmhd(8, 1, 1) + be32(0) + body),
       "it has no BODY, so no pixels; an ILBM picture has a BMHD and a BODY\n"},
      {"no BMHD", form(chunk("CMAP", "abc")), "it has no BMHD, so no size; an ILBM picture has a BMHD and a BODY\n"},
      {"HAM", form(chunk("CAMG", be32(0x800)) + bmhd(8, 1, 6) + body), std::string("it is a HAM (hold-and-modify)") + ham_expected},
      {"extra half-brite", form(chunk("CAMG", be32(0x80)) + bmhd(8, 1, 6) + body),
       std::string("it is an extra-half-brite") + ham_expected},
      {"another display mode", form(chunk("CAMG", be32(0x8004)) + bmhd(8, 1, 1) + body), ""},
  };
  // Counted before the first read and compared after the last, so a path that refuses a file
  // without closing it shows up.
  int files = open_files();
  for (const Case& c : cases) {
    const IlbmRead got = read_bytes(c.file);
    // The message is asked for only after a refusal; a successful read stands as the empty string
    // that the table uses for it.
    EXPECT_EQ(got == IlbmRead::OK ? "" : std::string(ilbm_read_message()), c.message) << c.what;
    // Not an IFF file at all, or an IFF file refused for what it holds.
    const bool iff = c.file.compare(0, 4, "FORM") == 0 && c.file.size() >= 12;
    // Twelve bytes are "FORM", the size and the type. The 8SVX file has exactly these and is
    // REFUSED, while the one cut after six bytes is NOT_IFF.
    if (got != IlbmRead::OK) {
      EXPECT_EQ(got, iff ? IlbmRead::REFUSED : IlbmRead::NOT_IFF) << c.what;
    }
  }
  EXPECT_EQ(read_ilbm_path("no-such.lbm"), IlbmRead::CANNOT_OPEN);
  EXPECT_STREQ(ilbm_read_message(), "Cannot open picture file.\n");
  EXPECT_EQ(open_files(), files);
  // These are the fixed texts for a result. The message of the last read can say more: the PNG
  // above is also NOT_IFF, but its message names the format.
  EXPECT_STREQ(ilbm_read_text(IlbmRead::NOT_IFF), "Picture file must be in IFF format.\n");
  EXPECT_STREQ(ilbm_read_text(IlbmRead::CANNOT_OPEN), "Cannot open picture file.\n");
  EXPECT_STREQ(ilbm_read_text(IlbmRead::NO_MEMORY), "Could not allocate memory for picture.\n");
}

TEST(ReadIlbm, UsesTheFirstCandidateThatOpens) {
  TempDir dir;
  mkdir("burk", 0700);
  mkdir("data", 0700);
  std::string good = form(bmhd(8, 1, 1) + chunk("BODY", hex("01 FF 00")));
  EXPECT_EQ(read_ilbm("a.lbm"), IlbmRead::CANNOT_OPEN);
  write_file("data/a.lbm", good);
  EXPECT_EQ(read_ilbm("a.lbm"), IlbmRead::OK);
  // The copy in burk is found before the one in data. Because it opens, its failure is final: the
  // good picture in data is not tried.
  write_file("burk/a.lbm", "not a picture");
  EXPECT_EQ(read_ilbm("a.lbm"), IlbmRead::NOT_IFF);
}

namespace {

// The writer's callback gets only a row number and a place to put the row, so the picture is
// passed to it through these two variables. Set both before each write, with at least width times
// height pixels.
int source_width;
Bytes source_pixels;
// Rows lie end to end without padding: at width 13, row 1 is bytes 13 to 25.
void pattern_source(int y, uint8_t* out) {
  memcpy(out, source_pixels.data() + size_t(y) * size_t(source_width), size_t(source_width));
}

// The sum wraps at 256. The first entries are 0, 7, 14 and 22, 29, 36, so swapped components or a
// shift by one entry would show in the comparison.
Bytes make_palette() {
  Bytes p(768);
  for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t(i * 7 + i / 3);
  return p;
}

// The step through uint8_t is needed because char may be signed: a byte of 0x80 or more would
// otherwise spread ones over the higher bytes. The string must hold four bytes from the given
// position.
uint32_t be32_at(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

}  // namespace

TEST(WriteIlbm, ReadsBackTheSamePixelsAndColours) {
  TempDir dir;
  const Bytes palette = make_palette();
  // The first two are exactly the 64000 pixels that the reader takes at most. The other two need
  // padding: 24 pixels are three bytes in a row of four, and 13 do not even fill their second
  // byte.
  const int sizes[][2] = {{320, 200}, {640, 100}, {24, 3}, {13, 2}};
  for (auto [w, h] : sizes) {
    source_width = w;
    source_pixels.assign(size_t(w * h), 0);
    // Positions 0 to 4 are all 0 and 15 to 19 all 2, while those between step by 37, so the packer
    // has to switch between runs and literals within a row.
    for (int i = 0; i < w * h; ++i)   // runs, pairs and single bytes
      source_pixels[size_t(i)] = uint8_t((i / 5) % 3 == 0 ? i / 7 : i * 37 + i / w);
    ASSERT_EQ(write_ilbm("rt.lbm", w, h, pattern_source, palette.data()), IlbmWrite::OK) << w;
    mark_buffers();
    ASSERT_EQ(read_ilbm_path("rt.lbm"), IlbmRead::OK) << w;
    EXPECT_EQ(picture_width(), w);
    EXPECT_EQ(picture_height(), h);
    EXPECT_EQ(Bytes(picture_buffer, picture_buffer + w * h), source_pixels) << w;
    EXPECT_EQ(Bytes(picture_cmap, picture_cmap + 768), palette);

    std::string file = read_file("rt.lbm");
    // The pixels start at 824: 12 bytes of FORM header, 28 of BMHD, 776 of CMAP and the 8 of the
    // BODY's header. The check must stop the test, as the offsets below would otherwise lie past
    // the end.
    ASSERT_GT(file.size(), 824u);
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(be32_at(file, 4), file.size() - 8);
    // The 08 00 01 00 stands for eight planes, no mask, ByteRun1 and the pad byte.
    EXPECT_EQ(file.substr(8, 40 - 8), "ILBMBMHD" + be32(20) + be16(w) + be16(h) + be16(0) + be16(0) +
                                          hex("08 00 01 00") + be16(0) + hex("00 00") + be16(w) + be16(h));
    EXPECT_EQ(file.substr(40, 8), "CMAP" + be32(768));
    EXPECT_EQ(file.substr(816, 4), "BODY");
    EXPECT_EQ(be32_at(file, 820), file.size() - 824);
    EXPECT_EQ(file.size() % 2, 0u);
    struct stat st;
    ASSERT_EQ(stat("rt.lbm", &st), 0);
    // Only the owner may read and write the finished file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(WriteIlbm, PadsAnOddBody) {
  TempDir dir;
  source_width = 32;   // plane 0 bytes 01 02 03 04 pack to 5 bytes, the other planes to FD 00
  source_pixels.assign(32, 0);
  // The leftmost pixel is the highest bit of its byte: pixel 7 gives 01, 14 gives 02, 22 and 23
  // give 03, and 29 gives 04. Four different bytes stay literal and take five with their header;
  // the seven empty planes take two each, 19 in all.
  for (int i : {7, 14, 22, 23, 29}) source_pixels[size_t(i)] = 1;
  const Bytes palette = make_palette();
  ASSERT_EQ(write_ilbm("odd.lbm", 32, 1, pattern_source, palette.data()), IlbmWrite::OK);
  std::string file = read_file("odd.lbm");
  ASSERT_EQ(file.size(), 824u + 19 + 1);
  EXPECT_EQ(be32_at(file, 4), 836u);
  // The writer counts the pad byte in the BODY's size, 20 for 19 packed bytes, unlike chunk()
  // above, which leaves it out.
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
  // 640 is the widest row the writer takes. One pixel more gives the same result as a directory
  // that does not exist, and no file may be left behind.
  EXPECT_EQ(write_ilbm("wide.lbm", 641, 1, pattern_source, palette.data()), IlbmWrite::CANNOT_CREATE);
  EXPECT_EQ(write_ilbm("no-dir/x.lbm", 640, 1, pattern_source, palette.data()), IlbmWrite::CANNOT_CREATE);
  EXPECT_EQ(read_file("wide.lbm"), "");

  // A disk that fills up half-way: the old picture stays, the result says so.
  write_file("old.lbm", "old picture");
  // By default this signal ends the process when a write passes the file size limit. Ignored, it
  // lets the write fail with an error that the writer can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The 824 bytes before the pixels still fit. Each row of one colour packs to 16 bytes, two for
  // each plane, so 480 rows need 7680 more and the limit strikes inside the BODY. Only the soft
  // limit is lowered, which lets the test raise it again.
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const IlbmWrite result = write_ilbm("old.lbm", 640, 480, pattern_source, palette.data());
  // Restored before the checks, so that the limit does not touch what the test program writes from
  // here on.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, IlbmWrite::WRITE_FAILED);
  EXPECT_EQ(read_file("old.lbm"), "old picture");
  // The side file of the failed write must not stay behind either.
  EXPECT_EQ(read_file("old.lbm.new"), "");
}

// The lowest gap counts, not the highest number in use: with only cap001.lbm present the capture
// becomes cap000.lbm. Files already there must keep their content.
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
    // A fresh directory for each case, left at the end of the loop's turn, so that captures of one
    // case do not use up numbers in the next.
    TempDir dir;
    for (const char* name : c.present) write_file(name, "x");
    for (int i = 0; i < 256 * 3; ++i) current_palette[i] = uint8_t(255 - i);
    capture_screen();
    std::string file = read_file(c.written);
    ASSERT_GT(file.size(), 824u) << c.written;
    // A capture has 640 x 480 = 307200 pixels, more than the reader accepts, so the file is
    // checked by its bytes. The BMHD's size fields start at 20, after the FORM header and the
    // chunk's own, and the colours lie from 48 up to 816.
    EXPECT_EQ(file.substr(20, 4), be16(640) + be16(480));
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 816), Bytes(current_palette, current_palette + 768));
    for (const char* name : c.present) EXPECT_EQ(read_file(name), "x");
  }
  // Two captures in a row must not share a name: the second has to see the first one's file and
  // move on to 001.
  TempDir dir;
  capture_screen();
  capture_screen();
  EXPECT_NE(read_file("cap000.lbm"), "");
  EXPECT_NE(read_file("cap001.lbm"), "");
}
