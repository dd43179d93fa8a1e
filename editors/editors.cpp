// SPDX-License-Identifier: GPL-2.0-or-later
// Tells the shell about the animator and the level editor.
#include "editors/editors.h"
#include "editors/animator.h"
#include "editors/level_editor.h"
#include "shell/editor_hooks.h"
#include "shell/startup.h"

static void enter_animator() {
  current_mode = animator_mode;
  animator_enter();
}

void register_editors() {
  register_editor(EDITOR_ANIMATOR, EditorHooks{animator_init, enter_animator, animator_step, nullptr, animator_mode});
  register_editor(EDITOR_LEVELS, EditorHooks{level_editor_init, level_editor_enter, level_editor_step,
                                             level_editor_message, level_editor_mode});
}
