// SPDX-License-Identifier: GPL-2.0-or-later
// render: the level as a run starts, drawn by the game's own code onto an
// 8-bit surface under the dummy video driver, written as PNG.
#include "shell/game_run.h"
#include "tools/tool/tool.h"

#include "editors/level_editor.h"
#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/text.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/tick.h"
#include "shell/run_start.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#if BURK_HAVE_PNG
#include <png.h>
#endif

namespace {

#if BURK_HAVE_PNG
// Starts a level without a window and saves its opening picture as a palette PNG. render_level
// brings up the display, the graphics sets, the palette and the tile cache in that order, loads
// the level, lets the game draw the first frame and then calls write_png, which copies the screen
// rows and current_palette. After display_init each way out goes through leave, so in a build with
// libpng render_level ends the process instead of returning.
bool write_png(const std::string& path, std::string* why) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    *why = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    fclose(f);
    *why = "no memory for the PNG writer";
    return false;
  }
  // The rows are copied before setjmp, so screen_unlock has already been called by the time a
  // libpng error can jump. A row that screen_row cannot supply is written as index 0.
  static uint8_t rows[SCREEN_HEIGHT][SCREEN_WIDTH];
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    const uint8_t* src = screen_row(y);
    if (src) memcpy(rows[y], src, SCREEN_WIDTH);
    else memset(rows[y], 0, SCREEN_WIDTH);
  }
  screen_unlock();
  png_color palette[256];
  // current_palette holds packed red, green and blue bytes: colour 10 is read from bytes 30, 31
  // and 32.
  for (int i = 0; i < 256; i++) {
    palette[i].red = current_palette[3 * i];
    palette[i].green = current_palette[3 * i + 1];
    palette[i].blue = current_palette[3 * i + 2];
  }
  // The writer was created without an error callback, so a failure in the calls below jumps back
  // here with a nonzero value. The PNG structs and the file are released before returning.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    *why = "cannot write " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < SCREEN_HEIGHT; y++) png_write_row(png, rows[y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a full disk can show itself here after
  // libpng has finished without error.
  if (fclose(f) != 0) {
    *why = "cannot write " + path;
    return false;
  }
  return true;
}
#endif

// What play hides, drawn over the run's first picture: escape ladders as
// they will appear, false brick framed as the editor frames it, and a
// letter in the corner of each cell that is not what it looks like.
void mark_hidden_cells(Game& game) {
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c) {
      const int cell = MAP_COLUMNS * (r + 1) + c + 2;
      const int x = 32 + 24 * c, y = 60 + 24 * r;
      char mark = 0;
      switch (game.run.field.stored_layout[cell]) {
        case CELL_ESCAPE_LADDER:
          draw_cell_tile(cell, CELL_LADDER + 12 * tile_variant[cell]);
          mark = 'S';
          break;
        case CELL_TRAP:
          mark_false_brick(x, y);
          mark = 'X';
          break;
        case CELL_HIDDEN_ENEMY:
          draw_cell_tile(cell, CELL_HIDDEN_ENEMY + 12 * tile_variant[cell]);
          mark = 'M';
          break;
        case CELL_HERO_START: mark = 'P'; break;
        case CELL_ENEMY_START: mark = 'E'; break;
        default: break;
      }
      if (mark) draw_char(x, y, mark, white_index);
    }
}

// The display's exit handler prints the game's farewell; the tool ends
// without it once the display is up.
[[noreturn]] void leave(int status) {
  // _exit neither runs exit handlers nor flushes stdio, so buffered output is pushed out first.
  fflush(nullptr);
  SDL_Quit();
  _exit(status);
}

}  // namespace

int render_level(Game& game, int level, const std::string& png_path, bool designer) {
#if !BURK_HAVE_PNG
  (void)game;
  (void)level;
  (void)designer;
  fprintf(stderr, "burrowkin-tool: built without libpng; render is not available (%s)\n", png_path.c_str());
  return EXIT_USAGE;
#else
  // No window: the game's drawing code draws into the dummy driver's surface.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  video_flags = 0;
  memset(gfx_sets, 0, sizeof gfx_sets);
  read_config();
  const DisplayStatus shown = display_init(exit_handler);
  if (shown != DisplayStatus::OK) end_on_display_failure(shown);
  build_glyph_table();
  clear_sprites(game.run);
  clear_dirty();
  reset_screen_palette();
  int k = 0;
  const SetLoad loaded = load_configured_sets(&k);
  tell_config_repairs("burrowkin-tool");
  if (loaded != SetLoad::OK) {
    const char* error = set_load_message();
    char tried[4 * PATH_SIZE];
    describe_search(set_file_names[k], 0, tried, sizeof tried);
    fprintf(stderr, "burrowkin-tool: graphics set %d: %.*s (searched %s)\n", k, int(strcspn(error, "\n")), error,
            tried);
    leave(EXIT_USAGE);
  }
  apply_screen_palette();
  build_tile_cache();

  game.run.level = level;
  clear_screen();
  if (load_level(game, level) != LevelLoad::OK) {
    fprintf(stderr, "burrowkin-tool: level %d cannot be loaded\n", level);
    leave(EXIT_USAGE);
  }
  game.run.in_control = true;
  game.frame_counter = 0;
  game.run.active = true;
  begin_game_run(game);
  show_run_start(game);   // the field, status line and sprites, as a run starts
  if (designer) mark_hidden_cells(game);
  std::string why;
  bool ok = write_png(png_path, &why);
  if (!ok) fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
  leave(ok ? EXIT_OK : EXIT_USAGE);
#endif
}
