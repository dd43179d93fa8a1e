// SPDX-License-Identifier: GPL-2.0-or-later
// Tells the shell about the animator and the level editor.
#include "editors/editors.h"
#include "editors/animator.h"
#include "editors/level_editor.h"
#include "editors/level_test_play.h"
#include "shell/mode_table.h"
#include "shell/modes.h"

// Each editor holding unsaved work holds back the program's end once.
void register_editors() {
  register_mode(Mode::ANIMATOR, ModeEntry{animator_enter, animator_mode, nullptr, animator_step, nullptr,
                                          animator_init, animator_holds_quit});
  register_mode(Mode::LEVEL_EDITOR, ModeEntry{level_editor_enter, level_editor_mode, nullptr, level_editor_step,
                                              level_editor_message, level_editor_init, level_editor_holds_quit});
  register_mode(Mode::LEVEL_TEST, ModeEntry{enter_play_mode, level_test_mode, nullptr, nullptr, nullptr, nullptr,
                                            level_test_holds_quit});
}
