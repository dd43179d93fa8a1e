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
#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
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

struct TempDir {
  std::string path = burk_test::enter_temp_dir("netpbm");
  ~TempDir() { burk_test::leave_temp_dir(); }
};

// 256 distinct colours, so that a colour tells its index.
Bytes distinct_palette() {
  Bytes p(768);
  for (int c = 0; c < 256; ++c) {
    p[size_t(3 * c)] = uint8_t(c);
    p[size_t(3 * c + 1)] = uint8_t(255 - c);
    p[size_t(3 * c + 2)] = uint8_t(c * 97);
  }
  return p;
}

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

int source_width;
Bytes source_pixels;
void source_row(int y, uint8_t* out) {
  memcpy(out, source_pixels.data() + size_t(y) * size_t(source_width), size_t(source_width));
}

// Long runs, short pairs and noise, as screens and tile sheets have them.
void make_picture(int w, int h) {
  source_width = w;
  source_pixels.resize(size_t(w * h));
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t v = (x / 24 + y / 24) % 3 == 0 ? uint8_t(noise >> 24) : uint8_t((x / 40) * 16 + y % 2);
      source_pixels[size_t(y * w + x)] = v;
    }
}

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
  ASSERT_EQ(write_ilbm("ours.lbm", w, h, source_row, palette.data()), 0);
  Ppm ppm = decode_with_netpbm("ours.lbm");
  ASSERT_EQ(ppm.width, w);
  ASSERT_EQ(ppm.height, h);
  EXPECT_TRUE(ppm.rgb == expand(source_pixels.data(), w, w, h, palette.data()));
}

TEST(Netpbm, DecodesAScreenCapture) {
  TempDir dir;   // no icon here, so the display starts quietly
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  video_flags = 0;
  display_init();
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
    ASSERT_EQ(read_ilbm_path(path.c_str()), nullptr) << name;
    ASSERT_EQ(picture_width(), 320);
    ASSERT_EQ(picture_height(), 200);
    Ppm ppm = decode_with_netpbm(path);
    ASSERT_EQ(ppm.width, 320);
    ASSERT_EQ(ppm.height, 200);
    EXPECT_TRUE(ppm.rgb == expand(picture_buffer, 320, 320, 200, picture_cmap)) << name;
  }
}

TEST(Netpbm, WeReadWhatPpmtoilbmWrites) {
  TempDir dir;
  const Bytes palette = distinct_palette();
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
  EXPECT_EQ(file[bmhd + 16], 8);   // planes
  EXPECT_EQ(file[bmhd + 18], 1);   // ByteRun1

  ASSERT_EQ(read_ilbm_path("theirs.lbm"), nullptr);
  EXPECT_EQ(picture_width(), w);
  EXPECT_EQ(picture_height(), h);
  EXPECT_TRUE(expand(picture_buffer, w, w, h, picture_cmap) == rgb);
}
