// SPDX-License-Identifier: GPL-2.0-or-later
// The six level rules, their order and the right-Alt relaxation.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>

#include "shell/game_run.h"
#include "editors/level_editor.h"
#include "editors/level_rules.h"
#include "media/input.h"
#include "play/field.h"
#include "play/level_text.h"

namespace {

// Fills the map from up to 15 text rows (legend of play/level_text.h); the
// rest of the field is empty and the border holds 15.
void set_map(Game& game, std::initializer_list<const char*> rows) {
  // Border goes everywhere first, then the field is cut out of it. The index skips one border row
  // above and two border columns on the left, so field cell (0, 0) is map[MAP_COLUMNS + 2].
  std::memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c) game.run.field.map[MAP_COLUMNS * (r + 1) + c + 2] = CELL_EMPTY;
  int r = 0;
  for (const char* row : rows) {
    for (int c = 0; c < FIELD_COLUMNS && row[c]; ++c) {
      // A cell's code is the position of its character among the first 12 of the legend. An
      // unknown character fails the test here, but ASSERT returns from set_map alone, so check
      // still goes on to validate the map.
      const char* hit = static_cast<const char*>(std::memchr(LEVEL_TEXT_LEGEND, row[c], 12));
      ASSERT_NE(hit, nullptr) << row;
      game.run.field.map[MAP_COLUMNS * (r + 1) + c + 2] = static_cast<uint8_t>(hit - LEVEL_TEXT_LEGEND);
    }
    ++r;
  }
}

const char* check(Game& game, std::initializer_list<const char*> rows) {
  set_map(game, rows);
  // The relaxation is read from the input state at this moment, so a test must record its Alt key
  // before it calls check.
  const LevelRule rule = validate_level(game.run.field.map, level_rules_relaxed());
  return rule == LevelRule::PASSES ? nullptr : level_rule_text(rule);
}

// The rows member does not own its list. The pointers live as long as the cases array they were
// written in, so a case must not be copied out to outlive it.
struct RuleCase {
  const char* name;
  std::initializer_list<const char*> rows;
  const char* message;   // null: passes
};

// These are compared with level_rule_text character for character, so a change of wording there
// has to be made here too.
const char* const RULE1 = "level must have exactly 1 player";
const char* const RULE2 = "level cannot have more than 5 enemies";
const char* const RULE3B = "level must have exactly 0 or 3 flashing objects";
const char* const RULE4B = "level must have exactly 0 or 3 hidden enemies";
const char* const RULE5 = "if you have escape ladders, you must have at least 1 object";
const char* const RULE6 = "there must be at least 1 empty space on the top row";

class LevelRules : public ::testing::Test {
 protected:
  Game game{};
 protected:
  // Held keys live outside the Game object. Clearing them before and after keeps an Alt held in
  // one test from relaxing the rules in another.
  void SetUp() override { reset_input(); }
  void TearDown() override { reset_input(); }
};

TEST_F(LevelRules, RulesInOrderWithTheirMessages) {
  // A leading empty string keeps the top row free, so rule 6 cannot decide the case. In the top
  // row a hero or an enemy counts as empty space, while an object does not. Flashing objects
  // satisfy rule 5 on their own.
  const RuleCase cases[] = {
      {"plain level passes", {"", "P"}, nullptr},
      {"no hero", {"", "$"}, RULE1},
      {"two heroes", {"", "P P"}, RULE1},
      {"five enemies pass", {"", "PEEEEE"}, nullptr},
      {"six enemies", {"", "PEEEEEE"}, RULE2},
      {"rules 1 and 2 broken: only rule 1 told", {"", "EEEEEE"}, RULE1},
      {"one flashing", {"", "P*"}, RULE3B},
      {"two flashing", {"", "P**"}, RULE3B},
      {"three flashing pass", {"", "P***"}, nullptr},
      {"four flashing", {"", "P****"}, RULE3B},
      {"two hidden", {"", "P%%"}, RULE4B},
      {"three hidden pass", {"", "P%%%"}, nullptr},
      {"rule 3 reported before rule 4", {"", "P*%"}, RULE3B},
      {"escape ladders, no object", {"", "PS"}, RULE5},
      {"escape ladders and an object", {"", "PS$"}, nullptr},
      {"escape ladders and three flashing only", {"", "PS***"}, nullptr},
      {"top row all brick", {"########################", "P"}, RULE6},
      {"top row brick but hero", {"###########P############"}, nullptr},
      {"top row brick but enemy", {"###########E############", "P"}, nullptr},
      {"top row brick but object", {"###########$############", "P"}, RULE6},
      {"only the top row counts", {"########################", "P", " "}, RULE6},
  };
  for (const RuleCase& c : cases) {
    const char* got = check(game, c.rows);
    if (c.message == nullptr) {
      EXPECT_EQ(got, nullptr) << c.name << ": " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_STREQ(got, c.message) << c.name;
    }
  }
}

TEST_F(LevelRules, OnlyTheRightAltRelaxesRulesThreeAndFour) {
  // Right Alt widens "0 or 3" to 0 to 3: two flashing pass, four still fail but with another
  // message. Rule 1 stays strict, as the two heroes in P*P show.
  struct AltCase {
    const char* name;
    int key;   // 0: no Alt held
    std::initializer_list<const char*> rows;
    const char* message;
  } cases[] = {
      {"two flashing, right Alt", SDLK_RALT, {"", "P**"}, nullptr},
      {"two flashing, left Alt", SDLK_LALT, {"", "P**"}, RULE3B},
      {"four flashing, right Alt", SDLK_RALT, {"", "P****"}, "number of flashing berries must be 0 to 3"},
      {"one hidden, right Alt", SDLK_RALT, {"", "P%"}, nullptr},
      {"one hidden, left Alt", SDLK_LALT, {"", "P%"}, RULE4B},
      {"four hidden, right Alt", SDLK_RALT, {"", "P%%%%"}, "number of hidden ememies must be 0 to 3"},
      {"right Alt does not relax rule 1", SDLK_RALT, {"", "P*P"}, RULE1},
  };
  for (const AltCase& c : cases) {
    // Without this the right Alt of one case would still be held in the left Alt case after it.
    reset_input();
    if (c.key) record_key(c.key, 1);
    // Settles the key state before the rules are judged, so that an input fault does not pass for
    // a rule fault. Left Alt must not read as right Alt.
    ASSERT_EQ(key_held(SDLK_RALT) != 0, c.key == SDLK_RALT) << "input does not hold keys yet";
    const char* got = check(game, c.rows);
    if (c.message == nullptr) {
      EXPECT_EQ(got, nullptr) << c.name << ": " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_STREQ(got, c.message) << c.name;
    }
  }
}

}  // namespace
