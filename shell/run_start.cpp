// SPDX-License-Identifier: GPL-2.0-or-later
// The picture of a run just begun.
#include "shell/run_start.h"

#include "media/display.h"
#include "shell/game_run.h"
#include "shell/notice.h"
#include "view/draw.h"

void show_run_start() {
  draw_field(game_run);
  status_text(game_run);
  status_refresh(game_run);
  update_sprites(game_run);
  save_under_sprites(game_run);
  draw_sprites(game_run);
  update_screen();
  notice_level();
}
