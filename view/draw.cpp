// SPDX-License-Identifier: GPL-2.0-or-later
// Play-field drawing, sprites, a tick's events and the dirty-square queue.
#include "view/draw.h"

#include "media/display.h"
#include "media/text.h"

#include <array>
#include <cstring>

// shown_sprite remembers what each slot last drew. defer_erase_sprites puts figures it leaves
// standing into held, save_under_sprites moves those that are still right into kept and takes the
// others off, and draw_sprites skips the kept ones. The calls must come in that order, with
// update_sprites after the first. An icon tile of -1 means an empty place.
ViewState view = {{}, 0, 0, {}, 0, IconTiles{{-1, -1, -1, -1}}, {}, {}, false, false};

namespace {

using ShownSprite = ViewState::ShownSprite;
using DirtySquare = ViewState::DirtySquare;

static_assert(SPRITE_SLOTS <= UNDER_SLOTS, "each sprite slot owns one under-store slot");
static_assert(DIRTY_QUEUE_SIZE == 64, "the queue holds 64 squares");

constexpr int TILE_HOLE_FIRST = 63;
constexpr int TILE_HOLE_REST = 62;
constexpr int TILE_SPARKLE = 56;
constexpr int TILE_SHADE = 48;
constexpr int TILE_PRIZE = 76;
// The three figure sets start 96 tiles apart, which is why pose_of keeps its result below 96.
constexpr int HERO_TILES = 96;
constexpr int ENEMY_TILES = 192;
constexpr int HIDDEN_TILES = 288;
constexpr int ICON_X = 32;
constexpr int ICON_STEP = 24;
constexpr int ICON_Y = 440;
constexpr int MESSAGE_X = 480;
constexpr int MESSAGE_Y = 444;

// Tiles are drawn unclipped, so a square must lie wholly on the screen.
bool square_on_screen(int x, int y) {
  return x >= 0 && y >= 0 && x <= SCREEN_WIDTH - TILE_SIZE && y <= SCREEN_HEIGHT - TILE_SIZE;
}

// The field starts at row 1 and column 2 of the map. For cells that pass, the neighbours above and
// to the left that shading_of reads are inside the map.
bool visible_cell(int cell) {
  if (cell < 0 || cell >= MAP_CELLS) return false;
  int row = cell / MAP_COLUMNS;
  int column = cell % MAP_COLUMNS;
  return row >= 1 && row <= FIELD_ROWS && column >= 2 && column < 2 + FIELD_COLUMNS;
}

// Shadows fall from the cells above, above-left and left.
int shading_of(const uint8_t* map, int cell) {
  // The three directions add up as 1, 2 and 4, so every mix has its own number. Shadow from above
  // and from the left gives 5, drawn as tile 48 + 5 = 53. No bounds are checked, so cells of the
  // first row must not be passed.
  int s = 0;
  if (shadow_flags[map[cell - MAP_COLUMNS] & 15]) s += 1;
  if (shadow_flags[map[cell - MAP_COLUMNS - 1] & 15]) s += 2;
  if (shadow_flags[map[cell - 1] & 15]) s += 4;
  return s;
}

// Variants lie 12 tiles apart: code 3 in variant 2 is tile 27. The prize has one tile for all
// variants.
int cell_tile(int cell, int code) {
  if (code == CELL_PRIZE) return TILE_PRIZE;
  return code + 12 * (tile_variant[cell] & 3);
}

// Changes position and picture but no flags, so it neither shows nor hides the slot. Slots out of
// range are ignored.
void place_sprite(SpriteState& sprites, int slot, int x, int y, int tile) {
  if (slot < 0 || slot >= SPRITE_SLOTS) return;
  Sprite& s = sprites.sprite[slot];
  s.x = x;
  s.y = y;
  s.tile = tile;
}

// While this is set, sprite_watch ignores drawing. restore_held clears it on its way out, so a
// function that needs it must set it after calling restore_held, not before.
bool own_drawing;   // the view's own sprite work is not a touch
SpriteCounts counts;

constexpr uint32_t bit(int k) { return 1u << k; }
static_assert(SPRITE_SLOTS <= 32, "slot sets are 32-bit masks");

bool overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
  // Squares that merely share an edge do not overlap: with width 24, squares at x 0 and x 24 fail
  // the test 24 < 24.
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

bool squares_overlap(int ax, int ay, int bx, int by) {
  return overlaps(ax, ay, TILE_SIZE, TILE_SIZE, bx, by, TILE_SIZE, TILE_SIZE);
}

// Grows `set` by the slots of `pool` whose squares overlap one in it: they
// are put back together, in slot order, as erase_sprites would.
uint32_t with_overlapping(uint32_t set, uint32_t pool) {
  // One pass is not enough. If 5 is in the set, 3 overlaps 5 and 1 overlaps just 3, the first pass
  // goes by 1 before it adds 3, and the second pass adds 1.
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = 0; k < SPRITE_SLOTS; ++k) {
      if (!(pool & bit(k)) || (set & bit(k))) continue;
      for (int j = 0; j < SPRITE_SLOTS; ++j) {
        if (!(set & bit(j))) continue;
        if (!squares_overlap(view.shown_sprite[k].x, view.shown_sprite[k].y, view.shown_sprite[j].x, view.shown_sprite[j].y))
          continue;
        set |= bit(k);
        grew = true;
        break;
      }
    }
  }
  return set;
}

void restore_held(uint32_t set) {
  set &= view.held;
  if (!set) return;
  own_drawing = true;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    if (!(set & bit(k))) continue;
    // The remembered position is used, not the run's sprite, which may have been moved since the
    // figure was drawn.
    const ShownSprite& r = view.shown_sprite[k];
    restore_under(r.x, r.y, k);
    queue_rect(r.x, r.y);
    view.shown_sprite[k].valid = false;
    ++counts.restored;
  }
  own_drawing = false;
  view.held &= ~set;
}

// A held figure already counts as erased for the run. If something touches its square, it is taken
// off now, since a later restore would put old background over the new drawing.
void sprite_watch(int x, int y, int w, int h, bool writes) {
  if (own_drawing) return;
  uint32_t hit = 0;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    ShownSprite& r = view.shown_sprite[k];
    if (!r.valid || !overlaps(x, y, w, h, r.x, r.y, TILE_SIZE, TILE_SIZE)) continue;
    if (view.held & bit(k))
      hit |= bit(k);
    else if (writes)
      r.valid = false;   // drawn over: no longer what the slot drew
  }
  // Held figures that overlap the touched one go with it, directly or through a chain, so that
  // none is left with a piece cut out.
  if (hit) restore_held(with_overlapping(hit, view.held));
}

bool same_picture(const Sprite& s, const ShownSprite& r) {
  // The cache version is part of the test because the same tile number may look different once the
  // tile cache has been rebuilt.
  return r.valid && s.x == r.x && s.y == r.y && s.tile == r.tile && r.tiles == tile_cache_version;
}

}  // namespace

// --- Sprites ---------------------------------------------------------------

bool keep_still_sprites = true;

SpriteCounts sprite_counts() { return counts; }

void erase_sprites(Run& run) {
  // Held figures have lost their SPRITE_DRAWN flag already, so the loop below would not find them.
  restore_held(view.held);
  view.kept = 0;
  SpriteState& sprites = run.sprites;
  own_drawing = true;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    view.shown_sprite[k].valid = false;
    Sprite& s = sprites.sprite[k];
    if (!(s.flags & SPRITE_DRAWN)) continue;
    // The flag is cleared even with no screen or off the screen, so the run's state does not
    // depend on what could be drawn. The background goes back at the sprite's present position, so
    // sprites must not be moved before this call.
    s.flags &= ~SPRITE_DRAWN;
    if (!screen || !square_on_screen(s.x, s.y)) continue;
    restore_under(s.x, s.y, k);
    queue_rect(s.x, s.y);
    ++counts.restored;
  }
  own_drawing = false;
}

// Erases the figures that changed and leaves unchanged ones on the screen, in the hope that the
// next frame shows them at the same place. Without a screen, or with keep_still_sprites off, it is
// a plain erase.
void defer_erase_sprites(Run& run) {
  if (!screen || !keep_still_sprites) {
    erase_sprites(run);
    return;
  }
  set_draw_watch(sprite_watch);
  // Figures still held from an earlier call were not settled by save_under_sprites, so they are
  // taken off before a new set is chosen.
  restore_held(view.held);
  view.kept = 0;
  SpriteState& sprites = run.sprites;
  uint32_t drawn = 0, still = 0;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    const Sprite& s = sprites.sprite[k];
    if (!(s.flags & SPRITE_DRAWN)) continue;
    drawn |= bit(k);
    // A figure may stay if it is drawn, lies wholly on the screen and still matches what its slot
    // drew last.
    if (same_picture(s, view.shown_sprite[k]) && square_on_screen(s.x, s.y)) still |= bit(k);
  }
  // A neighbour erased now would cut into a figure left standing.
  for (bool shrank = true; shrank;) {
    // Repeated until nothing changes, because a figure dropped from the set is erased itself and
    // may cut into another. If A overlaps B and B overlaps an erased C, B falls first and then A.
    shrank = false;
    for (int k = 0; k < SPRITE_SLOTS; ++k) {
      if (!(still & bit(k))) continue;
      for (int j = 0; j < SPRITE_SLOTS; ++j) {
        if (!(drawn & bit(j)) || (still & bit(j))) continue;
        const Sprite& o = sprites.sprite[j];
        if (!squares_overlap(view.shown_sprite[k].x, view.shown_sprite[k].y, o.x, o.y)) continue;
        still &= ~bit(k);
        shrank = true;
        break;
      }
    }
  }
  own_drawing = true;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    Sprite& s = sprites.sprite[k];
    s.flags &= ~SPRITE_DRAWN;   // as after erase_sprites: the rules see the same slots
    if (still & bit(k)) continue;
    view.shown_sprite[k].valid = false;
    if (!(drawn & bit(k)) || !square_on_screen(s.x, s.y)) continue;
    restore_under(s.x, s.y, k);
    queue_rect(s.x, s.y);
    ++counts.restored;
  }
  own_drawing = false;
  // Set after the erasing, so held names just the figures that are still on the screen.
  view.held = still;
}

// Gives a picture number from 0 to 95 within a figure's set. The facing, and the cell the actor is
// in, choose the base; anim moves on one picture for every two steps. Facing 3 on a bar with anim
// 5 gives 36 + 2 = 38.
int pose_of(const Run& run, const Actor& actor) {
  int code = 0;
  // Positions off the screen are not passed to cell_at and keep code 0.
  if (actor.x >= 0 && actor.x < SCREEN_WIDTH && actor.y >= 0 && actor.y < SCREEN_HEIGHT) {
    int cell = cell_at(actor.x, actor.y);
    if (cell >= 0 && cell < MAP_CELLS) code = run.field.map[cell];
  }
  int base;
  switch (actor.facing) {
    case 0: base = code == CELL_LADDER ? 72 : 12; break;
    case 1: base = 72; break;
    case 2: base = (actor.flags & ACTOR_FALLING) ? 60 : 72; break;
    case 3: base = code == CELL_BAR ? 36 : 12; break;
    case 4: base = code == CELL_BAR ? 48 : 24; break;
    case 5: base = 84; break;
    case 6: base = 90; break;
    default: base = 12; break;
  }
  // Digging right has only six pictures before the set ends; never leave the set.
  return (base + actor.anim / 2) % 96;
}

// Copies positions and pictures from the run into the sprite slots and draws nothing. It has to
// run after the old figures are erased, because erasing uses the slots' positions.
void update_sprites(Run& run) {
  if (!run.active) return;
  SpriteState& sprites = run.sprites;
  const EnemyState& enemies = run.enemies;
  const Actor& h = run.hero_state.hero;
  place_sprite(sprites, h.sprite, h.x, h.y, HERO_TILES + pose_of(run, h));

  int count = enemies.enemy_count;
  if (count > MAX_ENEMIES) count = MAX_ENEMIES;
  for (int k = 0; k < count; ++k) {
    const Actor& e = enemies.enemy[k];
    int base = (e.flags & ACTOR_HIDDEN) ? HIDDEN_TILES : ENEMY_TILES;
    place_sprite(sprites, e.sprite, e.x, e.y, base + pose_of(run, e));
  }

  for (const Hole& hole : run.holes.hole) {
    if (hole.timer == 0 || hole.sprite == NO_SPRITE) continue;
    // Digging moves on one picture every four ticks: timers 1 to 4 show tile 63, and 5 to 8 show
    // 64.
    if (hole.timer >= 1 && hole.timer < HOLE_DUG_AT) {
      place_sprite(sprites, hole.sprite, hole.x, hole.y, TILE_HOLE_FIRST + (hole.timer - 1) / 4);
    } else if (hole.timer >= HOLE_REFILL_AT && hole.timer < HOLE_CLOSED_AT) {
      place_sprite(sprites, hole.sprite, hole.x, hole.y, TILE_HOLE_REST + (HOLE_CLOSED_AT - 1 - hole.timer) / 4);
    }
  }

  FlashingObject& f = run.scoring.flashing;
  if (f.cell >= 0) {
    int c = f.sparkle & 63;
    // A round is 64 steps. Steps 0 to 7 climb through tiles 56 to 59, steps 8 to 15 go back from
    // 59 to 56, and the remaining 48 show tile 62.
    int tile = c < 8 ? TILE_SPARKLE + c / 2 : c < 16 ? 63 - c / 2 : TILE_HOLE_REST;
    place_sprite(sprites, f.sprite, f.x, f.y, tile);
    // The sparkle advances by one step for each call, so its speed follows how often sprites are
    // updated.
    f.sparkle = (c + 1) % 64;
  }
}

// Settles which held figures may stay, takes the others off, then saves the background for the
// slots about to be drawn.
void save_under_sprites(Run& run) {
  if (!screen) return;
  SpriteState& sprites = run.sprites;
  view.kept = 0;
  if (view.held) {
    // same gathers held figures that would be drawn again exactly as they stand; shown gathers the
    // slots that are visible this frame.
    uint32_t same = 0, shown = 0;
    for (int k = 0; k < SPRITE_SLOTS; ++k) {
      const Sprite& s = sprites.sprite[k];
      if (!(s.flags & SPRITE_VISIBLE) || !square_on_screen(s.x, s.y)) continue;
      shown |= bit(k);
      if ((view.held & bit(k)) && same_picture(s, view.shown_sprite[k]) && s.tile >= 0 && s.tile < TILE_SLOTS)
        same |= bit(k);
    }
    // Kept only where nothing put back or drawn this frame reaches.
    for (bool shrank = true; shrank;) {
      shrank = false;
      for (int k = 0; k < SPRITE_SLOTS; ++k) {
        if (!(same & bit(k))) continue;
        const ShownSprite& r = view.shown_sprite[k];
        for (int j = 0; j < SPRITE_SLOTS; ++j) {
          // A slot outside same can disturb a figure twice: where its old picture is put back and
          // where its new one is drawn. Both squares are tested, and a figure that is hit loses
          // its place in same, which may expose others.
          if (same & bit(j)) continue;
          bool hits = false;
          if (view.held & bit(j)) hits = squares_overlap(r.x, r.y, view.shown_sprite[j].x, view.shown_sprite[j].y);
          if (!hits && (shown & bit(j)))
            hits = squares_overlap(r.x, r.y, sprites.sprite[j].x, sprites.sprite[j].y);
          if (!hits) continue;
          same &= ~bit(k);
          shrank = true;
          break;
        }
      }
    }
    // Old figures must be gone before the saving below, or their pixels would be stored as
    // background.
    restore_held(view.held & ~same);
    view.kept = same;
    view.held = 0;
  }
  own_drawing = true;
  for (int k = 0; k < SPRITE_SLOTS; ++k) {
    Sprite& s = sprites.sprite[k];
    if (!(s.flags & SPRITE_VISIBLE) || !square_on_screen(s.x, s.y)) continue;
    // A kept figure is still on the screen, so saving now would store the figure itself. Its slot
    // still holds the background from when it was drawn.
    if (!(view.kept & bit(k))) save_under(s.x, s.y, k);
    // Kept slots get the flag as well, so that the next erase finds them.
    s.flags |= SPRITE_DRAWN;
  }
  own_drawing = false;
}

void draw_sprites(const Run& run) {
  if (!screen) return;
  restore_held(view.held);   // not sorted by save_under_sprites: nothing stays
  set_draw_watch(sprite_watch);
  const SpriteState& sprites = run.sprites;
  own_drawing = true;
  // From 15 down, so the lower slot (the first enemy) ends up on top.
  for (int k = SPRITE_SLOTS - 1; k >= 0; --k) {
    const Sprite& s = sprites.sprite[k];
    ShownSprite& r = view.shown_sprite[k];
    // The picture is already on the screen, so it is neither drawn nor queued for the window.
    if (view.kept & bit(k)) {
      ++counts.kept;
      continue;
    }
    // The slot's memory is dropped first and filled in again just when a tile is really drawn, so
    // a skipped slot cannot pass for a still figure next time.
    r.valid = false;
    if (!(s.flags & SPRITE_VISIBLE) || !square_on_screen(s.x, s.y)) continue;
    if (s.tile < 0 || s.tile >= TILE_SLOTS) continue;
    queue_rect(s.x, s.y);
    draw_tile(s.x, s.y, s.tile);
    r = ShownSprite{true, s.x, s.y, s.tile, tile_cache_version};
    ++counts.drawn;
  }
  own_drawing = false;
  // The decision holds for one drawing; the next frame must make its own.
  view.kept = 0;
}

void release_sprites(Run& run) {
  // The background is put back first, while the slots still have their flags and positions.
  erase_sprites(run);
  HeroState& hero_state = run.hero_state;
  EnemyState& enemies = run.enemies;
  // The references are dropped too, so nothing can later hide a slot that
  // the next run has handed to someone else.
  hide_sprite(run, hero_state.hero.sprite);
  hero_state.hero.sprite = NO_SPRITE;
  int count = enemies.enemy_count;
  if (count > MAX_ENEMIES) count = MAX_ENEMIES;
  for (int k = 0; k < count; ++k) {
    hide_sprite(run, enemies.enemy[k].sprite);
    enemies.enemy[k].sprite = NO_SPRITE;
  }
  for (Hole& hole : run.holes.hole) {
    if (hole.timer == 0 || hole.sprite == NO_SPRITE) continue;
    hide_sprite(run, hole.sprite);
    hole.sprite = NO_SPRITE;
  }
  FlashingObject& f = run.scoring.flashing;
  if (f.cell >= 0) {
    hide_sprite(run, f.sprite);
    f.sprite = NO_SPRITE;
    // update_sprites takes a cell of 0 or more as a flashing object, so -1 ends it.
    f.cell = -1;
  }
}

// --- Field -------------------------------------------------------------------

int cell_tiles(const uint8_t* map, int cell, int* tiles) {
  // Lists the tiles from the bottom up and returns how many, from 1 to 3, so tiles needs room for
  // three. Brick, solid, trap and hidden-enemy cells use a single tile; others start with the
  // backdrop. An empty cell of variant 1 with shadow from above gives 12 and 49.
  int n = 0;
  int code = map[cell] & 15;
  if (code != CELL_BRICK && code != CELL_SOLID && code != CELL_TRAP && code != CELL_HIDDEN_ENEMY) {
    tiles[n++] = 12 * (tile_variant[cell] & 3);
    int s = shading_of(map, cell);
    if (s) tiles[n++] = TILE_SHADE + s;
  }
  if (code != CELL_EMPTY) tiles[n++] = cell_tile(cell, code);
  return n;
}

// Paints without queueing squares, so a caller that wants the result in the window must have the
// whole screen presented, as draw_tick_events does with view_reset.
void draw_field(const Run& run) {
  if (!screen) return;
  const uint8_t* map = run.field.map;
  for (int row = 1; row <= FIELD_ROWS; ++row) {
    for (int column = 2; column < 2 + FIELD_COLUMNS; ++column) {
      int cell = row * MAP_COLUMNS + column;
      int tiles[3];
      int n = cell_tiles(map, cell, tiles);
      for (int k = 0; k < n; ++k) draw_tile(cell_x(cell), cell_y(cell), tiles[k]);
    }
  }
  // The field begins at x 32, y 60, and the frame lies one step of 24 outside it, at x 8 and y 36.
  for (int k = 0; k < FIELD_COLUMNS; ++k) {
    draw_tile(32 + 24 * k, 36, 73);
    draw_tile(32 + 24 * k, 420, 79);
  }
  for (int j = 0; j < FIELD_ROWS; ++j) {
    draw_tile(8, 60 + 24 * j, 75);
    draw_tile(608, 60 + 24 * j, 77);
  }
  draw_tile(8, 36, 72);
  draw_tile(608, 36, 74);
  draw_tile(608, 420, 80);
  draw_tile(8, 420, 78);

  if (run.active) draw_bottom_line(run, nullptr);
}

void redraw_cell(const Run& run, int cell) {
  // Checked here because the map is read before redraw_cell_as makes its own check.
  if (cell < 0 || cell >= MAP_CELLS) return;
  redraw_cell_as(run, cell, run.field.map[cell]);
}

// Draws the cell as the given code, which may differ from the map's. The shadows still come from
// the map as it is now.
void redraw_cell_as(const Run& run, int cell, int code) {
  if (!screen || !visible_cell(cell)) return;
  const uint8_t* map = run.field.map;
  code &= 15;
  if (code == CELL_BORDER) return;
  // This call queues the square, which also covers the tiles drawn over it below.
  draw_cell_tile(cell, 12 * (tile_variant[cell] & 3));
  int x = cell_x(cell), y = cell_y(cell);
  int s = shading_of(map, cell);
  if (s) draw_tile(x, y, TILE_SHADE + s);
  if (code != CELL_EMPTY) draw_tile(x, y, cell_tile(cell, code));
}

void draw_cell_tile(int cell, int tile) {
  if (!screen || cell < 0 || cell >= MAP_CELLS || tile < 0 || tile >= TILE_SLOTS) return;
  int x = cell_x(cell), y = cell_y(cell);
  if (!square_on_screen(x, y)) return;
  queue_rect(x, y);
  draw_tile(x, y, tile);
}

// --- A tick's events ----------------------------------------------------------

void clear_indicators() {
  for (int k = 0; k < 4; k++) clear_tile(ICON_X + ICON_STEP * k, ICON_Y);
  view.icons = IconTiles{{-1, -1, -1, -1}};
}

IconTiles icons_shown() { return view.icons; }

void show_icons(const IconTiles& shown) {
  // This wipes view.icons, so shown must be a copy, such as icons_shown returns, and not a
  // reference to view.icons itself.
  clear_indicators();
  for (int k = 0; k < 4; k++)
    if (shown.tile[k] >= 0) {
      if (screen) draw_tile(ICON_X + ICON_STEP * k, ICON_Y, shown.tile[k]);
      // Noted even without a screen, so icons_shown gives the same answer either way.
      view.icons.tile[k] = shown.tile[k];
    }
}

void redraw_icons() {
  if (!screen) return;
  for (int k = 0; k < 4; k++)
    if (view.icons.tile[k] >= 0) draw_tile(ICON_X + ICON_STEP * k, ICON_Y, view.icons.tile[k]);
}

void draw_tick_events(const Run& run, const TickEvents& events) {
  for (int k = 0; k < events.count && k < TICK_EVENT_CAPACITY; ++k) {
    const TickEvent& e = events.event[k];
    switch (e.kind) {
      case EVENT_REDRAW_CELL:
        // The code comes from the event and not from the map, which may have changed again later
        // in the tick.
        redraw_cell_as(run, e.cell, e.value);
        break;
      case EVENT_CELL_TILE:
        draw_cell_tile(e.cell, e.tile);
        break;
      case EVENT_ICON:
        if (screen) draw_tile(ICON_X + ICON_STEP * (e.value & 3), ICON_Y, e.tile);
        view.icons.tile[e.value & 3] = int16_t(e.tile);
        break;
      case EVENT_MESSAGE: {
        if (e.value >= MESSAGE_COUNT) break;
        const char* text = RUN_MESSAGE_TEXT[e.value];
        // At most 16 characters of 8 pixels are drawn, so the message ends at 480 + 128 = 608.
        for (int n = 0; text[n] && n < 16; n++)
          draw_char(MESSAGE_X + 8 * n, MESSAGE_Y, static_cast<unsigned char>(text[n]), white_index);
        break;
      }
      case EVENT_PRESENT:
        // Events are handled in order, so this shows the picture as it stands before the later
        // events are drawn.
        update_screen();
        break;
      case EVENT_LADDERS_SHOWN:
        for (int i = 0; i < MAP_CELLS; i++)
          if (run.field.stored_layout[i] == CELL_ESCAPE_LADDER)
            draw_cell_tile(i, CELL_LADDER + 12 * tile_variant[i]);
        break;
      default:
        break;
    }
  }
  // More happened than the list holds: the field drawn afresh shows it all.
  if (events.overflow) {
    draw_field(run);
    view_reset();
  }
}

// --- Presentation ------------------------------------------------------------

void queue_rect(int x, int y) {
  if (!screen) return;
  // A full queue asks for the whole screen instead. The square can then be dropped, since the full
  // update covers it.
  if (view.dirty_count >= DIRTY_QUEUE_SIZE) {
    view_reset();
    return;
  }
  view.dirty[view.dirty_count++] = DirtySquare{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void clear_dirty() { view.dirty_count = 0; }

void view_reset() { view.whole = true; }

void view_set_status_line(const char* words) {
  // At most STATUS_WIDTH characters are taken, so status_line needs one more byte for the closing
  // zero.
  const size_t n = strnlen(words, STATUS_WIDTH);
  memcpy(view.status_line, words, n);
  view.status_line[n] = 0;
}

void view_top_line_drawn() { view.top_line_changed = true; }

void view_present() {
  // One call to the window for the whole frame.
  begin_present();
  if (view.whole) {
    // The full update covers the queued squares, so they are dropped and not sent twice.
    clear_dirty();
    view.whole = false;
    update_screen();
  } else {
    flush_dirty();
    if (view.top_line_changed) {
      view.top_line_changed = false;
      update_rect(32, 24, 576, 12);
    }
  }
  end_present();
}

void flush_dirty() {
  for (int k = 0; k < view.dirty_count; ++k) {
    // queue_rect takes any position, so squares that are not wholly on the screen are sorted out
    // here.
    if (square_on_screen(view.dirty[k].x, view.dirty[k].y))
      update_tile(view.dirty[k].x, view.dirty[k].y);
  }
  view.dirty_count = 0;
}
