// SPDX-License-Identifier: GPL-2.0-or-later
// What a tick did that someone outside the rules shows or plays: sounds,
// cells and pictures to draw, status-line messages, moments to present the
// screen whole, whether the hero took the action and the penalties charged.
#pragma once
#include <cstdint>

// The rules' sounds; the shell maps them to its effects.
enum RunSound : uint8_t { RUN_SOUND_FALL = 0, RUN_SOUND_DIG = 1, RUN_SOUND_POP = 2 };

enum RunMessage : uint8_t {
  MESSAGE_EACH_SECOND = 0,
  MESSAGE_NONE,
  MESSAGE_FLASHING,
  MESSAGE_HIDDEN,
  MESSAGE_TRAPPING,
  MESSAGE_KILLING,
  MESSAGE_COUNT,
};
// The text of each message, at most 16 characters.
extern const char* const RUN_MESSAGE_TEXT[MESSAGE_COUNT];

enum TickEventKind : uint8_t {
  EVENT_SOUND_START,     // value: RunSound
  EVENT_SOUND_STOP,      // value: RunSound
  EVENT_REDRAW_CELL,     // cell drawn as code value
  EVENT_CELL_TILE,       // tile drawn over cell
  EVENT_ICON,            // tile drawn at icon x (the four under the field)
  EVENT_MESSAGE,         // value: RunMessage, in the status line's message place
  EVENT_PRESENT,         // the whole screen presented now
  EVENT_LADDERS_SHOWN,   // the escape ladders became ladders: draw them
};

struct TickEvent {
  uint8_t kind;
  uint8_t value;
  int16_t cell;   // or icon x
  int16_t tile;
};

constexpr int TICK_EVENT_CAPACITY = 96;

struct TickEvents {
  TickEvent event[TICK_EVENT_CAPACITY];
  int32_t count;
  bool overflow;          // more than fit: redraw the field whole
  bool acted;             // the hero took the action: a player's run records it
  uint8_t penalties;      // PENALTY_ bits charged this tick (play/scoring.h)
};

inline void add_event(TickEvents& events, uint8_t kind, int value, int cell = 0, int tile = 0) {
  if (events.count >= TICK_EVENT_CAPACITY) {
    events.overflow = true;
    return;
  }
  events.event[events.count++] = TickEvent{kind, uint8_t(value), int16_t(cell), int16_t(tile)};
}

inline void clear_events(TickEvents& events) {
  events.count = 0;
  events.overflow = false;
  events.acted = false;
  events.penalties = 0;
}
