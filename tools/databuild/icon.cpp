// SPDX-License-Identifier: GPL-2.0-or-later
// The window icon: content/art/burk (a 32 x 32 block) written with SDL_SaveBMP.
#include "tools/databuild/art.h"
#include "tools/databuild/databuild.h"

#include <SDL.h>

#include <cstring>

namespace databuild {

// Loads the icon's text pixels into a Picture, copies its colour map and colour indices into an
// 8-bit SDL surface, and saves that as a BMP.
bool build_icon(const std::string& content, const std::string& out) {
  Picture pic;
  if (!load_art(content + "/art/burk", 32, 32, pic)) return false;
  std::string path = out + "/burk.bmp";
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
  if (!s) {
    fail(path, std::string("cannot make the icon surface: ") + SDL_GetError());
    return false;
  }
  SDL_Color colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {pic.cmap[3 * i], pic.cmap[3 * i + 1], pic.cmap[3 * i + 2], 0};
  SDL_SetColors(s, colours, 0, 256);
  SDL_LockSurface(s);
  // Rows are copied one by one because the surface's pitch may be wider than 32 bytes, while the
  // picture's rows are packed without gaps.
  for (int y = 0; y < 32; y++) memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pic.pixels[y * 32], 32);
  SDL_UnlockSurface(s);
  bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
  if (!ok) fail(path, std::string("cannot write the icon: ") + SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace databuild
