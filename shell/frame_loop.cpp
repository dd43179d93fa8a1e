// SPDX-License-Identifier: GPL-2.0-or-later
// The frame loop: a frame's parts, the modal screens' frames, quit requests,
// the pointer and the frame clock.
#include "shell/frame_loop.h"

#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "play/scoring.h"
#include "shell/capture.h"
#include "shell/game_run.h"
#include "shell/mode_table.h"
#include "shell/notice.h"
#include "shell/speed.h"
#include "view/draw.h"
#include "base/fatal.h"

#include <SDL/SDL.h>
#include <cstdio>

bool timer_running;
int pointer_x, pointer_y, pointer_buttons, pointer_clicks;
int frame_wait_ms = 10;

// The picture is taken first, so the words that name it are not in it.
static void capture_and_tell(Game& game) {
  char name[32];
  bool written = capture_screen(name, sizeof name) == IlbmWrite::OK;
  char text[64];
  if (void (*message)(Game&, const char*) = mode_entry(mode_now(game)).message) {
    // The editor's words are on its top line; the bottom is its palette.
    snprintf(text, sizeof text, "screen saved as %s", name);
    message(game, written ? text : "could not save the screen");
  } else {
    snprintf(text, sizeof text, "SCREEN SAVED: %s", name);
    notice_show(game, written ? text : "SCREEN NOT SAVED", NOTICE_FRAMES);
  }
}

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void frame_begin(Game& game) {
  // A modal screen stands in for a frame that has not ended yet: the run's
  // phase counter stays where the game left it.
  if (!game.modal.step) game.frame_counter++;
  if (pending_ticks >= 1) pending_ticks = 0;
  game.quit_requested = false;
  clear_presses();
}

FramePoll frame_poll(Game& game) {
  if (game.modal.step && !game.modal.reads_input) {
    // Waiting for the effects: the keys stay queued for what comes after.
    take_tick_events();
  } else if (pump_events()) {
    if (game.modal.step) {
      game.window_closing = true;   // the screen ends as if cancelled
      game.modal.step(game);
      game.window_closing = false;
      carry_out_request(game);   // the program's last step: what it asked for is done before the end
    } else if (mode_holds_quit(game, QuitBy::WINDOW)) {
      clear_presses();
      return pending_ticks < 1 ? FramePoll::WAIT : FramePoll::READY;
    }
    return FramePoll::QUIT;
  } else if (!game.modal.step && alt_held() &&
             (key_pressed(SDLK_x) || key_pressed(SDLK_F4))) {
    if (mode_holds_quit(game, QuitBy::KEYS)) {
      clear_presses();
    } else {
      stop_all_effects();
      return FramePoll::QUIT;
    }
  }
  if (!game.modal.step) notice_pause(game, paused);
  // Pause holds the game, not a screen that is asking for keys.
  return (paused && !game.modal.step) || pending_ticks < 1 ? FramePoll::WAIT : FramePoll::READY;
}

static bool capture_key() { return key_pressed(SDLK_SYSREQ) || key_pressed(SDLK_PRINT); }

bool frame_run(Game& game) {
  // A modal screen's step stands in for the frame; either step may ask for
  // another mode, which is carried out here, once, before the frame ends.
  const ScreenStep modal = game.modal.step;
  if (modal) {
    modal(game);
  } else {
    pointer_buttons = (mouse_held(1) ? 1 : 0) + (mouse_held(3) ? 2 : 0);
    pointer_clicks = (mouse_clicked(1) ? 1 : 0) + (mouse_clicked(3) ? 2 : 0);
    pointer_x = clamp(mouse_x(), 12, 628);
    pointer_y = clamp(mouse_y(), 12, 468);

    defer_erase_sprites(game.run);
    mode_before_tick(game);
    game_tick(game);
    if (game.run.active && game.run.scoring.status_dirty) status_text(game);
    status_refresh(game.run);
    update_sprites(game.run);
    save_under_sprites(game.run);
    draw_sprites(game.run);

    view_present();

    mode_step(game);
  }
  carry_out_request(game);
  // X11 keymaps give the PrtSc key as Print; SysRq is Alt with it. The tally
  // or the name entry can be captured too, while it shows.
  if ((!modal || game.modal.step == modal) && capture_key()) capture_and_tell(game);
  notice_step(game);
  return game.quit_requested;
}

// The frame clock runs on the main thread: one sleep per frame to the next
// deadline, instead of SDL's timer thread, which wakes every millisecond.
static FrameClock frame_clock;

// Sleeps until the clock's next tick falls due and counts it. Without the
// clock (tests push their ticks) it sleeps frame_wait_ms.
static void wait_for_tick() {
  if (!timer_running) {
    SDL_Delay(Uint32(frame_wait_ms));
    return;
  }
  Uint32 wait = frame_clock_wait_ms(frame_clock, SDL_GetTicks());
  if (wait) SDL_Delay(wait);
  if (frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us())) add_tick();
}

bool frame_step(Game& game) {
  frame_begin(game);
  for (;;) {
    wait_for_tick();
    FramePoll got = frame_poll(game);
    if (got == FramePoll::QUIT) return true;
    if (got == FramePoll::READY) break;
  }
  return frame_run(game);
}

void start_frame_timer() {
  if (timer_running) return;
  timer_running = true;
  frame_clock = FrameClock{};
  frame_clock_tick(frame_clock, SDL_GetTicks(), current_frame_period_us());
}

void stop_frame_timer() { timer_running = false; }

void end_on_display_failure(DisplayStatus status) {
  if (status == DisplayStatus::NO_MEMORY) {
    printf("%s\n", display_status_text(status));
    fatal_exit(50);
  }
  fprintf(stderr, "%s: %s\n", display_status_text(status), SDL_GetError());
  fatal_exit(status == DisplayStatus::NO_SDL ? 1 : 5);
}
