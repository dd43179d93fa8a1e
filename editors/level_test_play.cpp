// SPDX-License-Identifier: GPL-2.0-or-later
// Test play: the edited layout played from the editor, nothing stored.
#include "editors/level_test_play.h"

#include <SDL/SDL.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "editors/level_editor_screen.h"
#include "editors/level_rules.h"
#include "media/display.h"
#include "media/input.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/scoring.h"
#include "shell/game_run.h"
#include "shell/modes.h"

namespace {

LevelEditorState& ed = level_editor;

// The layout being test-played, given back to the editor afterwards.
std::array<uint8_t, MAP_CELLS> test_map;
static_assert(sizeof test_map == sizeof(FieldState::map));

// Words that end the test play at its next frame (a quit held back).
const char* end_words;

void end_test_play(Game& game, const char* said) {
  end_run(game);
  std::memcpy(game.run.field.map, test_map.data(), sizeof(FieldState::map));
  ed.testing = false;
  take_mode(game, Mode::LEVEL_EDITOR);   // back to the level as it is being edited
  level_editor_draw_screen(game);
  SDL_ShowCursor(1);
  ed.field_redraw_count = 2;
  level_editor_message(game, said);
}

}  // namespace

void level_test_start(Game& game) {
  ed.number_entry = false;
  const LevelRule broken = validate_level(game.run.field.map, true);
  if (broken != LevelRule::PASSES) {
    level_editor_message(game, level_rule_text(broken));
    return;
  }
  std::memcpy(test_map.data(), game.run.field.map, sizeof(FieldState::map));
  ed.testing = true;
  end_words = nullptr;
  clear_screen();
  request_mode(game, Mode::LEVEL_TEST);
}

void level_test_end_saying(const char* words) { end_words = words; }

void level_test_mode(Game& game) {
  if (const char* words = end_words) {
    end_words = nullptr;
    end_test_play(game, words);
    return;
  }
  if (key_pressed(SDLK_ESCAPE) || key_pressed(SDLK_q)) {
    end_test_play(game, "test play ended, nothing stored");
    return;
  }
  char said[160];   // cut to the line by level_editor_message
  if (game.run.hero_state.escaped || game.run.hero_state.caught) {
    const int ticks = game.run.scoring.game_ticks;
    std::snprintf(said, sizeof said, "test play: %s at %d.%02d with %d points, nothing stored",
                  game.run.hero_state.escaped ? "escaped" : "caught", ticks / 60, ticks % 60, game.run.scoring.score);
    end_test_play(game, said);
  } else if (key_pressed(SDLK_k)) {
    restart_run(game);
  }
}
