// SPDX-License-Identifier: GPL-2.0-or-later
// The editors the shell can enter.
#include "shell/editor_hooks.h"

// Holds one set of entry points per editor slot, all null until register_editor fills it.
// Starting, stepping and entering skip null entries, and a slot out of range reads as an empty
// set.
static EditorHooks editors[EDITOR_SLOTS];

void register_editor(int slot, const EditorHooks& hooks) {
  if (slot >= 0 && slot < EDITOR_SLOTS) editors[slot] = hooks;
}

const EditorHooks& editor_hooks(int slot) {
  static const EditorHooks none{};
  return slot >= 0 && slot < EDITOR_SLOTS ? editors[slot] : none;
}

void init_editors() {
  for (const EditorHooks& e : editors)
    if (e.init) e.init();
}

void step_editors() {
  for (const EditorHooks& e : editors)
    if (e.step) e.step();
}

bool enter_editor(int slot) {
  const EditorHooks& e = editor_hooks(slot);
  if (!e.enter) return false;
  e.enter();
  return true;
}

// A null mode matches no slot, since empty slots hold null too.
int editor_in_mode(EditorMode mode) {
  for (int k = 0; k < EDITOR_SLOTS; k++)
    if (mode && editors[k].mode == mode) return k;
  return -1;
}
