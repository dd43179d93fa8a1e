// SPDX-License-Identifier: GPL-2.0-or-later
// The editors the shell can enter. They sit above the shell, so they tell it
// their entry points (register_editors in editors/editors.h) before start-up.
#pragma once

using EditorMode = void (*)();

struct EditorHooks {
  void (*init)();                  // once at start-up
  void (*enter)();                 // from the menu, a demonstration or play
  void (*step)();                  // every frame, before the game's tick
  void (*message)(const char*);    // words on the editor's own top line, or null
  EditorMode mode;                 // its frame mode
};

enum EditorSlot { EDITOR_ANIMATOR = 0, EDITOR_LEVELS = 1, EDITOR_SLOTS = 2 };

void register_editor(int slot, const EditorHooks& hooks);
// The slot's hooks; every entry null when nothing registered there.
const EditorHooks& editor_hooks(int slot);
void init_editors();
void step_editors();
// Enters the editor; false when none is registered in the slot.
bool enter_editor(int slot);
// The slot whose mode is the current frame mode, or -1.
int editor_in_mode(EditorMode mode);
