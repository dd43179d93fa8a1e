// Input: held and pressed keys, mouse, joysticks folded into keys, timer ticks. (placeholder until written)
#include "media/input.h"
#include <cstdlib>

int pump_events() { return 0; }
void record_key(int symbol, int down) {}
void clear_presses() {}
int key_held(int symbol) { return 0; }
int key_pressed(int symbol) { return 0; }
int pressed_count() { return 0; }
int first_pressed() { return 0; }
int mouse_x() { return 0; }
int mouse_y() { return 0; }
int mouse_held(int button) { return 0; }
int mouse_clicked(int button) { return 0; }
void reset_input() {}
