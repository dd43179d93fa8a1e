// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, command line, frame loop and the orderly ways out of the program.
#include "shell/startup.h"

#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
#include "shell/capture.h"
#include "media/input.h"
#include "media/sound.h"
#include "media/text.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_names.h"
#include "shell/solver_hint.h"
#include "shell/mode_table.h"
#include "shell/modes.h"
#include "shell/notice.h"
#include "shell/speed.h"
#include "shell/user_files.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <unistd.h>



static const char HELP_TEXT[] =
    "\n"
    "SDL Burrowkin command line options:\n"
    "\n"
    "-h, --help    Show this help text and exit.\n"
    "\n"
    "-c file, --config file\n"
    "              Use alternate file for burrowkin configuration.\n"
    "              See burkrc in your ~/.burrowkin directory for the\n"
    "              proper config file format.\n"
    "\n"
    "-w, --window  Run burrowkin in a window instead of full screen.\n"
    "\n"

    "-l 125,\n"
    "--level 125   Start the game on level 125. Press F4 when the\n"
    "              game starts to jump to this level.  The maximum\n"
    "              level number is 400, but only 200 levels are\n"
    "              predefined.  Levels 201 through 400 are available\n"
    "              for user defined levels.\n"
    "\n"
    "-v, --version Show the burrowkin version and exit.\n"
    "\n"
    "-s, --stuck   Play burrowkin with the pre-solved movies included\n"
    "              If you are convinced that a level is impossible, use\n"
    "              this option to see how the Masters do it. This option\n"
    "              can be used with the -l option to go straight to the\n"
    "              level you are stuck on.  See if you can best the score,\n"
    "              or playing time of the Masters!\n"
    "\n";

static const char VERSION_TEXT[] = "\nSDL Burrowkin version 1.4.5.2 (11/23/2010)\n\n";
static const char LEVEL_TEXT[] = "\nLevel numbers must be numeric, ranging from 1 to 400\n\n";
static const char SCALE_TEXT[] = "\nThe scale must be a whole number from 1 to 8\n\n";
static const char PACK_NAME_TEXT[] = "\nThe pack's path is too long\n\n";
char pack_option[1024];
static const char CONFIG_NAME_TEXT[] =
    "\nConfiguration file names may be at most 255 characters long\n\n";

static bool end_printed;   // "End." once per process, however often we shut down

// 1 to 3 digits, 1 to 400; -1 otherwise.
static int parse_level(const char* text) {
  size_t len = strlen(text);
  if (len < 1 || len > 3) return -1;
  int value = 0;
  for (size_t i = 0; i < len; i++) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = 10 * value + (text[i] - '0');
  }
  return value >= 1 && value <= LEVEL_COUNT ? value : -1;
}

static int print_and_return(const char* text, int status) {
  fputs(text, stdout);
  fflush(stdout);
  return status;
}

// The long words the help text names, each turned in place into its short
// form before getopt sees the line: "--level 9" and "--level=9" become "-l" 9
// and "-l9". Only exact words count; a word that is the argument of -c, -l or
// -L stays as it is, and nothing after "--" is touched.
struct LongOption {
  const char* word;
  char letter;
  bool takes_argument;
};
static const LongOption LONG_OPTIONS[] = {
    {"help", 'h', false},  {"version", 'v', false}, {"window", 'w', false},
    {"stuck", 's', false}, {"config", 'c', true},   {"level", 'l', true},
    {"scale", 'S', true},  {"pack", 'p', true},
};

// Rewrites argv[i] when it is one of the long words; true when the word (in
// its long or short spelling) wants the next word as its argument.
static bool shorten_long_option(char* word) {
  if (word[0] != '-') return false;
  if (word[1] != '-') {
    // A short cluster: the letter that takes the rest, or the next word.
    for (const char* p = word + 1; *p; ++p)
      if (*p == 'c' || *p == 'l' || *p == 'L' || *p == 'S' || *p == 'p') return p[1] == 0;
    return false;
  }
  for (const LongOption& o : LONG_OPTIONS) {
    size_t n = strlen(o.word);
    if (strncmp(word + 2, o.word, n) != 0) continue;
    char end = word[2 + n];
    if (end == 0) {
      word[0] = '-';
      word[1] = o.letter;
      word[2] = 0;
      return o.takes_argument;
    }
    if (end == '=' && o.takes_argument && word[3 + n] != 0) {
      // "--level=9" to "-l9": the value moves left over the word.
      word[1] = o.letter;
      memmove(word + 2, word + 3 + n, strlen(word + 3 + n) + 1);
      return false;
    }
  }
  return false;
}

static void shorten_long_options(int argc, char** argv) {
  bool argument_next = false;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (argument_next) {
      argument_next = false;
      continue;
    }
    if (strcmp(argv[i], "--") == 0) return;
    argument_next = shorten_long_option(argv[i]);
  }
}

int parse_options(Game& game, int argc, char** argv) {
  opterr = 0;
  optind = 0;   // glibc: start over, also after an earlier parse
  shorten_long_options(argc, argv);
  int c;
  while ((c = getopt(argc, argv, "hvwsqc:l:L:S:p:")) != -1) {
    switch (c) {
      case 'h':
        return print_and_return(HELP_TEXT, 0);
      case 'v':
        return print_and_return(VERSION_TEXT, 0);
      case 'w':
        video_flags = 0;
        break;
      case 's':
        levels_file_name = MASTERS_STORE_NAME;
        break;
      case 'q':
        sound_enabled = false;
        break;
      case 'c':
        // A cut name would quietly open some other file; refuse instead.
        if (strlen(optarg) > size_t(CONFIG_NAME_MAX)) return print_and_return(CONFIG_NAME_TEXT, 1);
        snprintf(config_file_name, sizeof config_file_name, "%s", optarg);
        break;
      case 'p':
        if (strlen(optarg) >= sizeof pack_option) return print_and_return(PACK_NAME_TEXT, 1);
        snprintf(pack_option, sizeof pack_option, "%s", optarg);
        break;
      case 'S':
        if (optarg[0] < '1' || optarg[0] > '8' || optarg[1] != 0) return print_and_return(SCALE_TEXT, 1);
        window_scale_option = optarg[0] - '0';
        break;
      case 'l':
      case 'L': {
        int level = parse_level(optarg);
        if (level < 0) return print_and_return(LEVEL_TEXT, 1);
        game.run.level = start_level = level;
        break;
      }
      default:
        return print_and_return(HELP_TEXT, 0);
    }
  }
  return -1;
}

void reset_start_state(Game& game) {
  snprintf(config_file_name, sizeof config_file_name, "%s", DEFAULT_CONFIG_NAME);
  levels_file_name = LEVELS_STORE_NAME;
  video_flags = SDL_FULLSCREEN;
  window_scale_option = 0;
  pack_option[0] = 0;
  open_shipped_levels(game);
  sound_enabled = true;
  game.run.level = start_level = 1;
  pending_ticks = -50;
  paused = false;
  game.frame_counter = 0;
  pointer_x = pointer_y = pointer_buttons = pointer_clicks = 0;
  set_game_speed(NORMAL_SPEED);
  close_modal(game);
  game.window_closing = game.quit_requested = false;
  notice_cancel(game);
}

void choose_player_name() {
  memset(player_name, 0, sizeof player_name);
  const char* user = getenv("USER");
  if (user) {
    size_t n = strlen(user);
    memcpy(player_name, user, n < size_t(PLAYER_NAME_LEN) ? n : size_t(PLAYER_NAME_LEN));
  } else {
    snprintf(player_name, sizeof player_name, "anonymous");
  }
  load_player_name();
  player_name[PLAYER_NAME_LEN] = 0;
}

int start_up(Game& game, int argc, char** argv) {
  memset(gfx_sets, 0, sizeof gfx_sets);
  reset_start_state(game);
  int status = parse_options(game, argc, argv);
  if (status >= 0) return status;
  // The frame path never waits for another writer: a save asks again later.
  store_wait_ms = 0;
  // What failed is said already; the start cannot go on without the files.
  if (set_up_user_files(game) != UserFilesSetUp::READY) fatal_exit(1);
  if (pack_option[0]) {
    char why[PATH_SIZE + 200];
    if (open_pack(game, pack_option, why, sizeof why) != PackOpen::OK) {
      fprintf(stderr, "burrowkin: cannot open the pack %s: %s\n", pack_option, why);
      log_message("cannot open the pack %s: %s\n", pack_option, why);
      return 1;
    }
  }
  const DisplayStatus shown = display_init(exit_handler);
  if (shown != DisplayStatus::OK) end_on_display_failure(shown);
  open_joysticks();
  if (sound_enabled && sound_init() != SoundStatus::OPEN) sound_enabled = false;
  read_config();
  register_game_modes();
  init_modes(game);
  build_glyph_table();
  choose_player_name();
  read_level_names();
  clear_sprites(game.run);
  clear_dirty();
  reset_screen_palette();
  int k = 0;
  const SetLoad loaded = load_configured_sets(&k);
  // Said once, whatever the start comes to: which lines were replaced.
  tell_config_repairs();
  if (loaded != SetLoad::OK) {
    const char* error = set_load_message();
    printf("%s\n", error);
    fflush(stdout);
    // Standard output may go nowhere (a menu start): say where we looked.
    char tried[4 * PATH_SIZE];
    describe_search(set_file_names[k], 0, tried, sizeof tried);
    int length = int(strcspn(error, "\n"));
    fprintf(stderr, "burrowkin: %.*s (searched %s)\n", length, error, tried);
    return 1;
  }
  apply_screen_palette();
  build_tile_cache();
  change_mode(game, Mode::DEMO);
  return -1;
}

int burrowkin_main(Game& game, int argc, char** argv) {
  int status = start_up(game, argc, argv);
  if (status >= 0) return status;
  stop_hints_at_exit(&game);
  start_frame_timer();
  while (!frame_step(game)) {
  }
  if (game.display_lost != DisplayStatus::OK) end_on_display_failure(game.display_lost);
  stop_frame_timer();
  hint_shutdown(game);
  stop_hints_at_exit(nullptr);   // the game goes with main()
  if (sound_enabled) sound_close();
  return 0;
}


// The exit handler runs without an argument (from atexit, after fatal_exit
// or exit): this is the one game whose hint searches it stops, named by
// burrowkin_main while that game lives.
static Game* game_at_exit;

void stop_hints_at_exit(Game* game) { game_at_exit = game; }

void exit_handler() {
  // A search still going on is stopped and joined before the program ends.
  if (game_at_exit) hint_shutdown(*game_at_exit);
  stop_all_effects();
  if (!end_printed) {
    end_printed = true;
    fputs("End.\n", stdout);
  }
  fflush(nullptr);
  stop_frame_timer();
  if (sound_enabled) sound_close();
  display_close();   // later drawing must be a no-op
  SDL_Quit();
  free_resources();
}

// The view shows the player's name under a player's run.
static const bool name_shown = (shown_player_name = player_name, true);


// A fault anywhere below the shell frees the media buffers on its way out.
static const bool fatal_cleanup_set = (set_fatal_cleanup(free_resources), true);

void free_resources() {
  free_picture_buffer();
  free_display_buffers();
  free_gfx_sets();
}
