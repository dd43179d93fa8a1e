// SPDX-License-Identifier: GPL-2.0-or-later
// The picture of a run just begun.
#include "shell/run_start.h"

#include "media/display.h"
#include "shell/game_run.h"
#include "shell/notice.h"
#include "view/draw.h"

void show_run_start(Game& game) {
  draw_field(game.run);
  status_text(game);
  status_refresh(game.run);
  update_sprites(game.run);
  save_under_sprites(game.run);
  draw_sprites(game.run);
  update_screen();
  notice_level(game);
}
