// SPDX-License-Identifier: GPL-2.0-or-later
// Our pictures against netpbm's own ILBM code: what we write, ilbmtoppm
// decodes to our pixels and colours; what ppmtoilbm writes, we read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
#include "shell/capture.h"
#include "shell/startup.h"
#include "tests/support/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Ppm {
  int width = 0, height = 0;
  Bytes rgb;
};

// P6 with maxval 255, as netpbm writes it.
bool parse_ppm(const std::string& s, Ppm* out) {
  size_t at = 0;
  // Skips white space and # notes up to their line end, then reads a decimal number and leaves at
  // on the byte after it. Without a digit there it returns false.
  auto number = [&](int* v) {
    while (at < s.size() && (isspace(uint8_t(s[at])) || s[at] == '#')) {
      if (s[at] == '#')
        while (at < s.size() && s[at] != '\n') ++at;
      else
        ++at;
    }
    if (at >= s.size() || !isdigit(uint8_t(s[at]))) return false;
    *v = 0;
    while (at < s.size() && isdigit(uint8_t(s[at]))) *v = *v * 10 + (s[at++] - '0');
    return true;
  };
  if (s.compare(0, 2, "P6") != 0) return false;
  at = 2;
  int maxval = 0;
  if (!number(&out->width) || !number(&out->height) || !number(&maxval) || maxval != 255) return false;
  // Just one byte separates maxval from the pixels. Skipping more white space would eat pixels
  // whose value happens to be that of a space or newline.
  ++at;
  size_t n = size_t(out->width) * size_t(out->height) * 3;
  if (s.size() - at != n) return false;
  out->rgb.assign(s.begin() + long(at), s.end());
  return true;
}

std::string ppm_text(int w, int h, const Bytes& rgb) {
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + std::string(rgb.begin(), rgb.end());
}

int run(const std::string& command) { return system(command.c_str()); }

// The directory is entered as path is initialised, so relative file names and shell redirections
// after the declaration land in it.
struct TempDir {
  std::string path = burk_test::enter_temp_dir("netpbm");
  ~TempDir() { burk_test::leave_temp_dir(); }
};

// 256 distinct colours, so that a colour tells its index.
Bytes distinct_palette() {
  // Red is the index itself, which alone keeps the colours apart. Colour 1 is 1, 254, 97; colour 3
  // has 3 * 97 = 291 cut to 35 in blue.
  Bytes p(768);
  for (int c = 0; c < 256; ++c) {
    p[size_t(3 * c)] = uint8_t(c);
    p[size_t(3 * c + 1)] = uint8_t(255 - c);
    p[size_t(3 * c + 2)] = uint8_t(c * 97);
  }
  return p;
}

// Turns indices into colours through cmap, three bytes an entry. A PPM has no indices, so the
// tests compare what this returns; it also lets the order of a colour map differ from ours.
Bytes expand(const uint8_t* pixels, int stride, int w, int h, const uint8_t* cmap) {
  Bytes rgb;
  rgb.reserve(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = cmap + 3 * pixels[y * stride + x];
      rgb.insert(rgb.end(), c, c + 3);
    }
  return rgb;
}

// write_ilbm is handed just source_row, which gets a row number and a place to write, so the
// picture travels in these globals. make_picture must run before source_row is used.
int source_width;
Bytes source_pixels;
void source_row(int y, uint8_t* out) {
  memcpy(out, source_pixels.data() + size_t(y) * size_t(source_width), size_t(source_width));
}

// Long runs, short pairs and noise, as screens and tile sheets have them.
void make_picture(int w, int h) {
  source_width = w;
  source_pixels.resize(size_t(w * h));
  // The fixed start value gives the same picture on each run.
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      // The upper byte is used because the low bits of such a generator repeat quickly. At x = 72,
      // y = 1 the block sum is 3, so the pixel is noise; at x = 100 it is 4, and the pixel is 2 *
      // 16 + 1 = 33.
      uint8_t v = (x / 24 + y / 24) % 3 == 0 ? uint8_t(noise >> 24) : uint8_t((x / 40) * 16 + y % 2);
      source_pixels[size_t(y * w + x)] = v;
    }
}

// Failures are noted with EXPECT because a fatal ASSERT cannot stand in a function that returns a
// value. The Ppm comes back even then, so callers check its width and height before its pixels.
Ppm decode_with_netpbm(const std::string& lbm) {
  Ppm ppm;
  EXPECT_EQ(run("ilbmtoppm " + lbm + " > out.ppm 2> ilbmtoppm.err"), 0) << burk_test::read_file("ilbmtoppm.err");
  EXPECT_TRUE(parse_ppm(burk_test::read_file("out.ppm"), &ppm)) << lbm;
  return ppm;
}

}  // namespace

TEST(Netpbm, DecodesWhatWeWrite) {
  TempDir dir;
  const Bytes palette = distinct_palette();
  const int w = 320, h = 200;   // a graphics set
  make_picture(w, h);
  ASSERT_EQ(write_ilbm("ours.lbm", w, h, source_row, palette.data()), IlbmWrite::OK);
  Ppm ppm = decode_with_netpbm("ours.lbm");
  ASSERT_EQ(ppm.width, w);
  ASSERT_EQ(ppm.height, h);
  EXPECT_TRUE(ppm.rgb == expand(source_pixels.data(), w, w, h, palette.data()));
}

TEST(Netpbm, DecodesAScreenCapture) {
  TempDir dir;   // no icon here, so the display starts quietly
  // SDL reads these when it starts, so they are set before display_init. The last 0 keeps a driver
  // that the environment already names.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  video_flags = 0;
  ASSERT_EQ(display_init(exit_handler), DisplayStatus::OK);
  ASSERT_NE(screen, nullptr);
  make_picture(SCREEN_WIDTH, SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    memcpy(screen_row(y), source_pixels.data() + y * SCREEN_WIDTH, SCREEN_WIDTH);
  const Bytes palette = distinct_palette();
  set_palette(palette.data());
  capture_screen();
  Ppm ppm = decode_with_netpbm("cap000.lbm");
  ASSERT_EQ(ppm.width, SCREEN_WIDTH);
  ASSERT_EQ(ppm.height, SCREEN_HEIGHT);
  EXPECT_TRUE(ppm.rgb == expand(source_pixels.data(), SCREEN_WIDTH, SCREEN_WIDTH, SCREEN_HEIGHT, palette.data()));
}

TEST(Netpbm, DecodesTheShippedSetsAsWeRead) {
  const char* sets[] = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiral.lbm"};
  std::string data = burk_test::binary_dir() + "/data/";
  if (burk_test::read_file(data + "redbrick.lbm").empty()) GTEST_SKIP() << "no data directory built yet";
  TempDir dir;
  for (const char* name : sets) {
    std::string path = data + name;
    ASSERT_EQ(read_ilbm_path(path.c_str()), IlbmRead::OK) << name;
    ASSERT_EQ(picture_width(), 320);
    ASSERT_EQ(picture_height(), 200);
    Ppm ppm = decode_with_netpbm(path);
    ASSERT_EQ(ppm.width, 320);
    ASSERT_EQ(ppm.height, 200);
    // picture_buffer and picture_cmap hold the picture read last, so the comparison comes before
    // the next read.
    EXPECT_TRUE(ppm.rgb == expand(picture_buffer, 320, 320, 200, picture_cmap)) << name;
  }
}

TEST(Netpbm, WeReadWhatPpmtoilbmWrites) {
  TempDir dir;
  const Bytes palette = distinct_palette();
  // 16 x 16 is 256 pixels, one for each palette entry; ppmtoilbm takes this picture as its colour
  // map.
  ASSERT_TRUE(burk_test::write_file("pal.ppm", ppm_text(16, 16, palette)));
  const int w = 320, h = 200;
  make_picture(w, h);
  Bytes rgb = expand(source_pixels.data(), w, w, h, palette.data());
  ASSERT_TRUE(burk_test::write_file("src.ppm", ppm_text(w, h, rgb)));
  ASSERT_EQ(run("ppmtoilbm -fixplanes 8 -map pal.ppm src.ppm > theirs.lbm 2> ppmtoilbm.err"), 0)
      << burk_test::read_file("ppmtoilbm.err");

  std::string file = burk_test::read_file("theirs.lbm");
  size_t bmhd = file.find("BMHD");
  ASSERT_NE(bmhd, std::string::npos);
  // The chunk's name and length take 8 bytes, and width, height and the two position words take 8
  // more, which puts the plane count at 16, the mask kind at 17 and the packing at 18.
  EXPECT_EQ(file[bmhd + 16], 8);   // planes
  EXPECT_EQ(file[bmhd + 18], 1);   // ByteRun1

  ASSERT_EQ(read_ilbm_path("theirs.lbm"), IlbmRead::OK);
  EXPECT_EQ(picture_width(), w);
  EXPECT_EQ(picture_height(), h);
  EXPECT_TRUE(expand(picture_buffer, w, w, h, picture_cmap) == rgb);
}

namespace {

std::string pbm_text(int w, int h, const Bytes& bits) {
  std::string s = "P1\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  for (uint8_t b : bits) s += b ? "1 " : "0 ";
  return s + "\n";
}

// An X11 colour name in hexadecimal: 1, 254, 97 becomes rgb:01/fe/61.
std::string colour_name(const uint8_t* rgb) {
  char name[32];
  snprintf(name, sizeof name, "rgb:%02x/%02x/%02x", rgb[0], rgb[1], rgb[2]);
  return name;
}

}  // namespace

// Pictures from another painter: every depth, packed and stored, with and
// without a mask, widths on and off the 16-pixel word. Each reads to its
// source's colours, or (deep pictures) is refused; none reads wrong.
TEST(Netpbm, ReadsEveryKindPpmtoilbmWrites) {
  TempDir dir;
  enum Mask { NO_MASK, MASK_PLANE, TRANSPARENT, DEEP };
  struct Case {
    int planes, width;
    bool packed;
    Mask mask;
  };
  // These are 64 plain cases, 12 with a mask plane and 3 special ones. ILBM rows are padded to
  // 16-bit words: 13 pixels take 2 bytes a plane, 24 take 4 and 33 take 6, so the padding past the
  // picture's edge must not show up as pixels.
  std::vector<Case> cases;
  for (int planes = 1; planes <= 8; ++planes)
    for (bool packed : {true, false})
      for (int width : {16, 24, 40, 13}) cases.push_back({planes, width, packed, NO_MASK});
  for (int planes : {1, 4, 8})
    for (bool packed : {true, false})
      for (int width : {320, 33}) cases.push_back({planes, width, packed, MASK_PLANE});
  cases.push_back({3, 40, true, TRANSPARENT});
  cases.push_back({8, 17, false, TRANSPARENT});
  cases.push_back({24, 48, true, DEEP});

  const Bytes palette = distinct_palette();
  const int h = 7;
  for (const Case& c : cases) {
    std::string what = std::to_string(c.planes) + " planes, " + std::to_string(c.width) + " wide, " +
                       (c.packed ? "packed" : "stored") + ", mask kind " + std::to_string(int(c.mask));
    int colours = 1 << (c.planes < 8 ? c.planes : 8);
    // The map holds just as many colours as the planes can index, at most 256, so that ppmtoilbm
    // arrives at the wanted plane count: 8 colours for 3 planes.
    ASSERT_TRUE(burk_test::write_file("pal.ppm", ppm_text(colours, 1, Bytes(palette.begin(), palette.begin() + 3 * colours))));
    Bytes pixels(size_t(c.width * h)), bits(size_t(c.width * h));
    // The seed leaves out the packing, so a packed and a stored file of the same planes and width
    // come from the same picture.
    uint32_t noise = uint32_t(c.planes * 7919 + c.width);
    for (int i = 0; i < c.width * h; ++i) {
      noise = noise * 1103515245u + 12345u;
      // Blocks of five pixels alternate: i = 12 is in an even block and gives 12 / 9 = 1, i = 7 is
      // in an odd one and takes noise. The remainder keeps the index inside the map.
      pixels[size_t(i)] = uint8_t((i / 5 % 2 ? noise >> 24 : i / 9) % uint32_t(colours));   // runs and noise
      bits[size_t(i)] = uint8_t(noise >> 30 & 1);
    }
    Bytes rgb = expand(pixels.data(), c.width, c.width, h, palette.data());
    ASSERT_TRUE(burk_test::write_file("src.ppm", ppm_text(c.width, h, rgb)));
    ASSERT_TRUE(burk_test::write_file("mask.pbm", pbm_text(c.width, h, bits)));
    std::string options = c.packed ? "-maxplanes 8 -compress" : "-maxplanes 8 -nocompress";
    if (c.mask == DEEP) options += " -24force";
    else options += " -map pal.ppm";
    if (c.mask == MASK_PLANE) options += " -maskfile mask.pbm";
    if (c.mask == TRANSPARENT) options += " -transparent " + colour_name(palette.data() + 3);
    ASSERT_EQ(run("ppmtoilbm " + options + " src.ppm > theirs.lbm 2> ppmtoilbm.err"), 0)
        << what << ": " << burk_test::read_file("ppmtoilbm.err");

    std::string file = burk_test::read_file("theirs.lbm");   // the table makes what it says
    size_t bmhd = file.find("BMHD");
    ASSERT_NE(bmhd, std::string::npos) << what;
    EXPECT_EQ(uint8_t(file[bmhd + 16]), c.planes) << what;
    EXPECT_EQ(file[bmhd + 17], c.mask == MASK_PLANE ? 1 : c.mask == TRANSPARENT ? 2 : 0) << what;
    EXPECT_EQ(file[bmhd + 18], c.packed ? 1 : 0) << what;

    const IlbmRead result = read_ilbm_path("theirs.lbm");
    if (c.mask == DEEP) {
      EXPECT_EQ(result, IlbmRead::REFUSED) << what;
      EXPECT_STREQ(ilbm_read_message(), "it has 24 planes (a true-colour picture); at most 8 planes, 256 colours of a CMAP, are read\n")
          << what;
      continue;
    }
    ASSERT_EQ(result, IlbmRead::OK) << what;
    EXPECT_EQ(picture_width(), c.width) << what;
    EXPECT_EQ(picture_height(), h) << what;
    // The source colours are expected even where a pixel is masked or transparent: the reader has
    // to step over the mask plane without letting it change the picture.
    EXPECT_TRUE(expand(picture_buffer, c.width, c.width, h, picture_cmap) == rgb) << what;
  }
}

namespace {

// What the game says of a picture offered as a graphics set: the reader's
// refusal, else the set's check; empty when it takes it.
std::string set_verdict(const char* path) {
  // The set's check looks at the picture that the read left behind, so it comes second. After an
  // empty verdict that picture stays in picture_buffer for the caller.
  if (read_ilbm_path(path) != IlbmRead::OK) return ilbm_read_message();
  if (check_set_picture() != SetLoad::OK) return set_load_message();
  return "";
}

// A 320 x 200 sheet of five colours, black among them but not first.
void write_sheet_ppm(const char* path) {
  const uint8_t colours[5][3] = {{255, 255, 255}, {0, 0, 0}, {200, 40, 40}, {40, 200, 40}, {30, 30, 200}};
  Bytes rgb;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // One diagonal in seven is black, the rest are 24-pixel tiles: x = 3, y = 0 has 3 % 7 = 3
      // and is black, while x = 50, y = 0 lies in tile 2 and gets colour 2.
      const uint8_t* c = colours[(x + y) % 7 != 3 ? (x / 24 + y / 24) % 5 : 1];
      rgb.insert(rgb.end(), c, c + 3);
    }
  ASSERT_TRUE(burk_test::write_file(path, ppm_text(320, 200, rgb)));
}

}  // namespace

// Pictures a painter's tools make that the game cannot show right: each is
// refused, saying what is wrong and what is expected.
TEST(Netpbm, PicturesASetCannotBeAreRefusedWithWhy) {
  TempDir dir;
  write_sheet_ppm("sheet.ppm");
  // The black pixel joined to the sheet puts black in the map whatever the sheet holds. The first
  // case uses map.ppm and is taken; the last lets ppmtoilbm order the colours itself and gets
  // white as colour 0.
  const std::string map = "ppmmake black 1 1 > black.ppm && pnmcat -lr black.ppm sheet.ppm | pnmcolormap 255 > map.ppm";
  ASSERT_EQ(run(map + " 2> map.err"), 0) << burk_test::read_file("map.err");
  const std::string to_set = " | ppmtoilbm -maxplanes 8 -map map.ppm > pic.lbm";
  // Size is judged twice. 640 x 400 is 256000 pixels and stops at the reader; 336 x 190 is 63840,
  // under the reader's limit of 64000, and is refused by the set's check.
  struct Case {
    const char* what;
    std::string command;   // makes pic.lbm
    std::string message;   // empty: taken
  } cases[] = {
      {"the recipe's way", "cat sheet.ppm" + to_set, ""},
      {"160 x 100", "pamcut -width 160 -height 100 sheet.ppm" + to_set,
       "it is 160 x 100 pixels; a graphics set is 320 x 200\n"},
      {"336 x 190", "ppmmake black 336 190" + to_set, "it is 336 x 190 pixels; a graphics set is 320 x 200\n"},
      {"320 x 100", "pamcut -height 100 sheet.ppm" + to_set, "it is 320 x 100 pixels; a graphics set is 320 x 200\n"},
      {"640 x 400", "ppmmake black 640 400" + to_set,
       "it is 640 x 400 pixels; at most 1024 wide and 64000 pixels are read (a set is 320 x 200)\n"},
      {"HAM", "ppmtoilbm -hamforce sheet.ppm > pic.lbm",
       "it is a HAM (hold-and-modify) picture; save it with a colour map of at most 256 colours\n"},
      {"24 planes", "ppmtoilbm -24force sheet.ppm > pic.lbm",
       "it has 24 planes (a true-colour picture); at most 8 planes, 256 colours of a CMAP, are read\n"},
      {"cut short", "cat sheet.ppm" + to_set + " && head -c 6000 pic.lbm > cut.lbm && mv cut.lbm pic.lbm",
       "the file ends in row "},
      {"a PNG", "pamtopng sheet.ppm > pic.lbm",
       "Picture file must be in IFF format; this is a PNG picture (docs/art.md shows how to convert one)\n"},
      {"netpbm's own colour order", "ppmtoilbm -maxplanes 8 sheet.ppm > pic.lbm",
       "its colour 0 is 255,255,255; a graphics set needs black there (the background and the text's)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The brackets gather the error output of the whole command; without them the redirection
    // would bind to its last part alone.
    ASSERT_EQ(run("(" + c.command + ") 2> make.err"), 0) << burk_test::read_file("make.err");
    const std::string verdict = set_verdict("pic.lbm");
    // A message without a final newline is only a beginning: the row where a cut file ends depends
    // on how well the rows before it packed.
    if (c.message.empty() || c.message.back() == '\n')
      EXPECT_EQ(verdict, c.message);
    else
      EXPECT_EQ(verdict.substr(0, c.message.size()), c.message) << verdict;
  }
}

// The recipe of docs/art.md, run as it is written there, makes a set the
// game takes, with the painter's colours.
TEST(Netpbm, TheRecipeInTheArtPageMakesASet) {
  const std::string page = burk_test::read_file(burk_test::source_dir() + "/docs/art.md");
  const size_t mark = page.find("<!-- recipe -->\n```sh\n");
  ASSERT_NE(mark, std::string::npos);
  // The recipe runs from the line after the opening fence up to the closing one.
  const size_t from = page.find('\n', page.find("```sh", mark)) + 1;
  const std::string recipe = page.substr(from, page.find("```", from) - from);
  TempDir dir;
  write_sheet_ppm("sheet.ppm");
  ASSERT_EQ(run("pamtopng sheet.ppm > set.png"), 0);
  ASSERT_TRUE(burk_test::write_file("recipe.sh", recipe));
  // With -e the shell stops at the first failing command, so a broken step is not hidden by later
  // ones. set.png is the recipe's input and redbrick.lbm its result.
  ASSERT_EQ(run("bash -e recipe.sh 2> recipe.err"), 0) << burk_test::read_file("recipe.err");
  ASSERT_EQ(set_verdict("redbrick.lbm"), "");
  Ppm source;
  ASSERT_TRUE(parse_ppm(burk_test::read_file("sheet.ppm"), &source));
  EXPECT_TRUE(expand(picture_buffer, 320, 320, 200, picture_cmap) == source.rgb);
}
