#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The browser build in headless Chromium, driven through DevTools: the first
// demonstration picture against the desktop game's, the menu, a level played
// from the master movie's keys to its tally, and the stored run still there
// after a reload, the level chooser, and a hint.
//
//   node browser_test.js SITE GOLDEN.ppm MASTERS.bkl [--frame-seconds N]
//
// --frame-seconds N only measures: N seconds of the demonstration, then the
// mean and longest frame time and the download size are printed.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// Without the page, the browser or the DevTools client there is nothing to
// test: CTest counts status 77 as skipped.
const { needs, launch, serve, sleep, waitFor } = require('./harness.js');

const [site, goldenPath, mastersPath] = process.argv.slice(2);
const measureAt = process.argv.indexOf('--frame-seconds');
const measureSeconds = measureAt > 0 ? Number(process.argv[measureAt + 1]) : 0;
if (!site || !goldenPath || !mastersPath) {
  console.error('usage: browser_test.js SITE GOLDEN.ppm MASTERS.bkl [--frame-seconds N]');
  process.exit(2);
}

const CHROMIUM = needs(site);

const DOWNLOAD_LIMIT = 2 * 1024 * 1024;
const SITE_FILES = ['index.html', 'burrowkin.js', 'burrowkin.wasm', 'burrowkin.data'];
const ACTION_KEYS = [null, 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Control', 'Alt'];

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

// --- The files ----------------------------------------------------------------------

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.subarray(0, 15).toString('latin1');
  if (!header.startsWith('P6\n640 480\n255\n')) throw new Error(file + ': not a 640 x 480 PPM');
  return bytes.subarray(15);
}

// Level n's movie from a level store: (count, action) pairs after the header.
function masterMovie(file, level) {
  const store = fs.readFileSync(file);
  if (store.toString('latin1', 0, 4) !== 'BURK') throw new Error(file + ': not a level store');
  const record = 2 * level - 1;
  const offset = store.readUInt32BE(8 + 8 * record);
  const length = store.readUInt32BE(12 + 8 * record);
  const movie = store.subarray(offset, offset + length);
  const pairs = [];
  for (let i = 21; i + 1 < movie.length; i += 2) {
    if (movie[i] > 0) pairs.push([movie[i], movie[i + 1]]);
  }
  return pairs;
}

// --- Driving the page -----------------------------------------------------------------

const probe = (page, which) => page.evaluate((w) => Module._burk_probe(w), which);
const PROBE = { level: 0, mode: 1, modal: 2, ticks: 3, frames: 4, escaped: 5, sound: 6, calls: 7, x: 8, y: 9,
                heroX: 10, paused: 11, hint: 12, hintUsed: 13, editor: 14, chosen: 15 };
const HINT = { idle: 0, thinking: 1, showing: 2 };
const MODE = { menu: 1, demo: 2, play: 3 };

// The canvas as RGB bytes, like the PPM.
async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const data = Module.canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The game's own 8-bit screen through its palette, read from the module's memory.
async function screenRgb(page) {
  const base64 = await page.evaluate(() => {
    const pixels = Module._burk_screen_pixels();
    const pitch = Module._burk_screen_pitch();
    const colours = Module._burk_screen_colours();
    const heap = Module.HEAPU8;
    let text = '';
    for (let y = 0; y < 480; y++) {
      for (let x = 0; x < 640; x++) {
        const c = colours + 4 * heap[pixels + y * pitch + x];
        text += String.fromCharCode(heap[c], heap[c + 1], heap[c + 2]);
      }
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (n < 5 && process.env.BURK_BROWSER_LOG)
        console.log(`pixel ${(i / 3) % 640},${Math.floor(i / 3 / 640)}: ${a[i]},${a[i + 1]},${a[i + 2]} ` +
                    `instead of ${b[i]},${b[i + 1]},${b[i + 2]}`);
      n++;
    }
  }
  return n;
}

// Runs one frame of the game for every tick given, with the keys as told.
// One tick, then waits until the page's loop has taken it (and run the
// frame it allows).
async function tick(page) {
  const before = await page.evaluate((calls) => {
    Module._burk_tick();
    return Module._burk_probe(calls);
  }, PROBE.calls);
  await waitFor(page, `Module._burk_probe(${PROBE.calls}) > ${before}`, 'a frame');
}

async function press(page, key) {
  await page.keyboard.press(key);
  await tick(page);
}

async function load(page, url) {
  await page.goto(url);
  await waitFor(page, () => typeof Module !== 'undefined' && Module.calledRun && Module._burk_probe &&
                           (Module._burk_probe(1) !== 0 || Module._burk_probe(14) !== 0), 'the game to start');
  await page.focus('#canvas');
}


// --- Fresh pages, each in a profile of its own ------------------------------------------

// A page in a new browser context (empty storage), errors collected.
async function freshPage(browser, problems, setUp) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(String(error)));
  if (setUp) await setUp(page);
  return { context, page };
}

async function ticks(page, n) {
  for (let i = 0; i < n; i++) await tick(page);
}

// From the start: past the still second, the menu, level 1 played.
async function toLevelOne(page, key = (p) => press(p, ' ')) {
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 60);
  await key(page);
  await key(page);
  await ticks(page, 3);
  return await probe(page, PROBE.mode) === MODE.play && await probe(page, PROBE.level) === 1;
}

// Whether the hero runs right over n frames while what is given holds.
async function heroMoves(page, n = 12) {
  const from = await probe(page, PROBE.heroX);
  await ticks(page, n);
  return (await probe(page, PROBE.heroX)) - from;
}

async function focusAndQueuedKeys(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  // Space, Space while the page still loads (its download held to about
  // 2 Mbit/s): kept for the game, in order.
  await page.emulateNetworkConditions({ download: 250e3, upload: 250e3, latency: 20 });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.focus('#canvas');
  await page.keyboard.press(' ');
  await page.keyboard.press(' ');
  const early = await page.evaluate(() => typeof started === 'undefined' || !started);
  await page.emulateNetworkConditions(null);
  await waitFor(page, () => typeof started !== 'undefined' && started, 'the game to start');
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 64);
  check(early && await probe(page, PROBE.mode) === MODE.play && await probe(page, PROBE.level) === 1,
        `Space, Space pressed while the page loads (${early ? 'before' : 'after'} the start): the menu, then level 1 played`);
  await load(page, url);
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 60);
  // Two presses before a frame: each gets a frame of its own.
  await page.keyboard.press(' ');
  await page.keyboard.press(' ');
  await ticks(page, 3);
  check(await probe(page, PROBE.mode) === MODE.play && await probe(page, PROBE.level) === 1,
        'Space, Space pressed within one frame: the menu, then level 1 played');
  await page.keyboard.down('ArrowRight');
  const ran = await heroMoves(page);
  await page.evaluate(() => document.getElementById('canvas').blur());
  await tick(page);
  const x = await probe(page, PROBE.heroX);
  await ticks(page, 6);
  const after = await probe(page, PROBE.heroX);
  const pausedNow = await probe(page, PROBE.paused);
  await page.keyboard.up('ArrowRight');
  check(ran > 0 && after === x && pausedNow === 1,
        `a held arrow let go and the game paused when the canvas loses the keyboard (ran ${ran}, then ${after - x})`);
  await page.focus('#canvas');
  await page.keyboard.press('ArrowDown');
  await tick(page);
  check(await probe(page, PROBE.paused) === 0 && await probe(page, PROBE.mode) === MODE.play, 'a key goes on');
  await context.close();
}

async function phones(browser, url, problems) {
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const { context, page } = await freshPage(browser, problems, (p) =>
      p.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile', viewport:
                  { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: width > height } }));
    await load(page, url);
    const box = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
               scrollWidth: document.documentElement.scrollWidth };
    });
    check(box.left >= 0 && box.top >= 0 && box.right <= width + 0.5 && box.bottom <= height + 0.5 &&
          box.width >= 0.6 * Math.min(width, height * 4 / 3) && box.scrollWidth <= width,
          `${width} x ${height}: the whole field shows (${box.left.toFixed(0)}, ${box.top.toFixed(0)} to ` +
          `${box.right.toFixed(0)}, ${box.bottom.toFixed(0)})`);
    const tap = async (selector, hold) => {
      const r = await page.evaluate((s) => {
        const b = document.querySelector(s).getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2, bottom: b.bottom, right: b.right };
      }, selector);
      await page.touchscreen.touchStart(r.x, r.y);
      if (hold) return r;
      await tick(page);
      await page.touchscreen.touchEnd();
      await tick(page);
      return r;
    };
    const played = await toLevelOne(page, () => tap('#menukeys [data-control="6"]'));
    const right = await tap('#touch-right', true);
    const moved = await heroMoves(page);
    await page.touchscreen.touchEnd();
    check(played && moved > 0 && right.bottom <= height && right.right <= width,
          `${width} x ${height}: touch plays level 1 and a touch on the right arrow runs the hero (${moved})`);
    await context.close();
  }
}

// The Gamepad API as a standard pad whose left stick the test moves.
async function gamepad(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems, (p) => p.evaluateOnNewDocument(() => {
    const buttons = [];
    for (let i = 0; i < 17; i++) buttons.push({ pressed: false, value: 0 });
    window.testPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons };
    navigator.getGamepads = () => [window.testPad];
  }));
  await load(page, url);
  const played = await toLevelOne(page, async (p) => {
    await p.evaluate(() => { window.testPad.buttons[9].pressed = true; });
    await tick(p);
    await p.evaluate(() => { window.testPad.buttons[9].pressed = false; });
    await tick(p);
  });
  await page.evaluate(() => { window.testPad.axes[0] = 1; });
  const moved = await heroMoves(page);
  await page.evaluate(() => { window.testPad.axes[0] = 0; window.testPad.buttons[15].pressed = true; });
  const dpad = await heroMoves(page);
  check(played && moved > 0 && dpad > 0,
        `a gamepad: start plays level 1, the stick (${moved}) and the d-pad (${dpad}) run the hero`);
  await context.close();
}

async function links(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  await load(page, url + '#level=5');
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 64);
  const level = [await probe(page, PROBE.mode), await probe(page, PROBE.level)];
  check(level[0] === MODE.play && level[1] === 5, `#level=5 plays level 5 (mode ${level[0]}, level ${level[1]})`);
  // A fixture level shared by a link opens in the level editor, its test
  // play running; the editor's link gives the same level back.
  const fixture = fs.readFileSync(path.join(__dirname, '../../tests/fixtures/needs_dig.txt'), 'latin1');
  const packed = zlib.deflateRawSync(Buffer.from(fixture, 'latin1')).toString('base64url');
  await page.goto('about:blank');
  await load(page, url + '#play=' + packed);
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await waitFor(page, () => Module._burk_probe(14) !== 0, 'the shared level to open');
  for (let i = 0; i < 100 && await probe(page, PROBE.editor) !== 2; i++) await tick(page);
  const testing = await probe(page, PROBE.editor);
  await press(page, 'Escape');
  const text = await page.evaluate(() => {
    const at = Module._burk_level_text();
    return at ? UTF8ToString(at) : '';
  });
  const rows = (t) => t.split('\n').filter((l) => !l.startsWith(';')).map((l) => l.trimEnd()).join('\n').trim();
  check(testing === 2 && rows(text) === rows(fixture),
        `a #play= link of a fixture level opens it in a test play (${testing}), the editor holds it after Escape`);
  // A run shared by a link is demonstrated to its escape.
  const run = fs.readFileSync(path.join(__dirname, 'shared_run.txt'), 'latin1');
  await page.goto('about:blank');
  await load(page, url + '#run=' + zlib.deflateRawSync(Buffer.from(run, 'latin1')).toString('base64url'));
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await waitFor(page, () => /shared run/.test(document.getElementById('link-said').textContent), 'the run to show');
  // The movie's 409 ticks run right to the ladder and up it; then the
  // demonstrations go on, from the start of a run.
  let most = 0, ladder = false;
  for (let i = 0; i < 600; i++) {
    await tick(page);
    const at = await probe(page, PROBE.ticks);
    if (at < most) break;
    most = at;
    if (await probe(page, PROBE.heroX) === 560) ladder = true;
  }
  check(await probe(page, PROBE.mode) === MODE.demo && most >= 400 && ladder,
        `a #run= link is demonstrated: its ${most} ticks to the ladder and out`);
  await page.goto('about:blank');
  await load(page, url + '#stuck');
  check(await page.evaluate(() => FS.analyzePath('/game/data/masters.bkl').exists), '#stuck fetches the masters and starts');
  await context.close();
}

// The level chooser (F9) from the menu: the arrows and Page Down move the
// selection, Return plays the level chosen; from play, a click on a
// picture plays that one.
async function chooser(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  await load(page, url);
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 60);
  await press(page, ' ');
  await press(page, 'F9');
  const selected = [await probe(page, PROBE.chosen)];
  for (const key of ['Home', 'ArrowRight', 'ArrowDown', 'PageDown', 'ArrowLeft']) {
    await press(page, key);
    selected.push(await probe(page, PROBE.chosen));
  }
  const page2 = await canvasRgb(page);
  const shown = differingPixels(page2, await screenRgb(page));
  await press(page, 'Enter');
  await ticks(page, 3);
  // The run's field replaced the chooser on the canvas.
  const begun = async () => {
    const now = await canvasRgb(page);
    return [await probe(page, PROBE.chosen), await probe(page, PROBE.mode), await probe(page, PROBE.level),
            differingPixels(now, await screenRgb(page)), differingPixels(now, page2) > 10000];
  };
  const played = await begun();
  check(selected.slice(1).join() === '1,2,6,18,17' && shown === 0 && played.join() === '0,3,17,0,true',
        `F9 on the menu opens the chooser (at ${selected[0]}), Home, Right, Down, Page Down, Left select ` +
        `${selected.slice(1).join(', ')}; Return plays level 17 (chooser ${played[0]}, mode ${played[1]}, ` +
        `level ${played[2]}, the field shown ${played[4]})`);
  // Level 17 is on the second page (13 to 24): the second row's second picture is 18.
  await press(page, 'F9');
  const open = await probe(page, PROBE.chosen);
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, scale: r.width / 640 };
  });
  await page.mouse.click(box.x + (172 + 60) * box.scale, box.y + (166 + 40) * box.scale);
  await tick(page);
  await ticks(page, 3);
  const clicked = await begun();
  check(open === 17 && clicked.join() === '0,3,18,0,true',
        `F9 in play opens the chooser at 17 (${open}); a click on the picture of level 18 plays it ` +
        `(mode ${clicked[1]}, level ${clicked[2]})`);
  await context.close();
}

// A level pack picked on the page opens at its first level, its copy among
// the player's files, still there after a reload.
async function packs(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  await load(page, url);
  await page.evaluate(() => Module._burk_manual_ticks(1));
  await ticks(page, 60);
  const saved = await page.evaluate(() => Module.savedTimes || 0);
  const input = await page.$('#pack-file');
  await input.uploadFile(mastersPath);   // a sound level store: a pack without names
  await waitFor(page, () => /pack masters\.bkl is open/.test(document.getElementById('link-said').textContent),
                'the pack to open');
  await ticks(page, 2);
  const copy = '/game/burk/packs/masters/levels.bkl';
  const opened = [await probe(page, PROBE.mode), await probe(page, PROBE.level),
                  await page.evaluate((c) => FS.analyzePath(c).exists, copy)];
  await waitFor(page, `(Module.savedTimes || 0) > ${saved}`, 'the copy to be saved');
  await page.goto('about:blank');
  await load(page, url);
  const kept = await page.evaluate((c) => FS.analyzePath(c).exists, copy);
  check(opened[0] === MODE.play && opened[1] === 1 && opened[2] && kept,
        `a picked pack plays its level 1 (mode ${opened[0]}, level ${opened[1]}) from its copy, kept after a reload (${kept})`);
  await context.close();
}

// The hint on level 1: the search goes on a slice of every frame while the
// run waits, the way found is shown on the run, and the run is given back
// as it was asked from; no frame is held up long meanwhile.
async function hint(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  await load(page, url);
  const played = await toLevelOne(page);
  await page.keyboard.down('ArrowRight');
  await ticks(page, 10);
  await page.keyboard.up('ArrowRight');
  await ticks(page, 2);
  await page.evaluate(() => Module._burk_frame_stats(3));
  await press(page, 'h');
  const asked = await probe(page, PROBE.ticks);
  const thought = await probe(page, PROBE.hint) === HINT.thinking;
  let frames = 0;
  for (; frames < 3000 && (await probe(page, PROBE.hint)) === HINT.thinking; frames++) await tick(page);
  const worst = await page.evaluate(() => Module._burk_frame_stats(2));
  const waited = await probe(page, PROBE.ticks) === asked;
  const shown = await probe(page, PROBE.hint) === HINT.showing;
  let furthest = asked;
  for (let i = 0; i < 400 && (await probe(page, PROBE.hint)) === HINT.showing; i++) {
    await tick(page);
    furthest = Math.max(furthest, await probe(page, PROBE.ticks));
  }
  // The stretch's last tick is taken back within its own frame.
  const back = await probe(page, PROBE.ticks);
  const used = await probe(page, PROBE.hintUsed);
  check(played && thought && waited && shown && furthest > asked + 100 && back === asked && used === 1,
        `H on level 1: searched over ${frames} frames while the run waited, the way shown on the run ` +
        `(${furthest - asked} ticks), the run given back (ticks ${back}, asked at ${asked})`);
  check(worst < 100, `no frame held up while the hint searched (the longest ${worst.toFixed(1)} ms)`);
  await context.close();
}

// Saving handed over between three tabs of one browser profile. The first
// changes the speed twice and opens a pack, then closes: the second, which
// saved nothing, takes over, reads those files back first and says so on
// the page and in the game. Its own change of speed is built on them, the
// pack kept; its game ended (Alt+x), the third takes over and finds both.
async function savingHandedOver(browser, url, problems) {
  const context = await browser.createBrowserContext();
  const open = async () => {
    const page = await context.newPage();
    page.on('pageerror', (error) => problems.push(String(error)));
    await load(page, url);
    await page.evaluate(() => Module._burk_manual_ticks(1));
    return page;
  };
  const said = (page) => page.evaluate(() => document.getElementById('saves').textContent);
  const saved = (page) => page.evaluate(() => Module.savedTimes || 0);
  const files = (page) => page.evaluate(() => {
    const speed = /speed=(\d+)/.exec(new TextDecoder().decode(FS.readFile('/game/burk/burkrc')));
    return [speed ? Number(speed[1]) : 100, FS.analyzePath('/game/burk/packs/masters/levels.bkl').exists];
  });
  const toMenu = async (page) => {
    await page.bringToFront();
    await page.focus('#canvas');
    await ticks(page, 60);
    if (await probe(page, PROBE.paused)) await press(page, 'Shift');   // paused by the other tab: a key goes on
    await press(page, ' ');
  };
  const first = await open();
  await waitFor(first, () => Module.savedTimes > 0, 'the first start to be saved');
  const second = await open();
  const refused = /another tab/.test(await said(second)) && await saved(second) === 0;
  await toMenu(first);
  const before = await saved(first);
  await press(first, 'F6');
  await press(first, 'F6');
  await waitFor(first, `Module.savedTimes >= ${before + 2}`, 'the speed to be saved');
  const picked = await saved(first);
  await (await first.$('#pack-file')).uploadFile(mastersPath);
  await waitFor(first, () => /pack masters\.bkl is open/.test(document.getElementById('link-said').textContent),
                'the pack to open');
  await ticks(first, 2);
  await waitFor(first, `Module.savedTimes > ${picked}`, 'the pack to be saved');
  const stored = await files(first);
  await first.close();
  await waitFor(second, () => /this tab read what it stored/.test(document.getElementById('saves').textContent),
                'the second tab to take over');
  const told = await second.evaluate(() => UTF8ToString(Module._burk_page_notice()));
  const readBack = await files(second);
  check(refused && stored.join() === '50,true' && readBack.join() === '50,true' && told === 'OTHER TAB CLOSED: SAVING HERE',
        `the first tab closed: the second takes over saving, reads back what it stored (speed ${readBack[0]}, ` +
        `the pack ${readBack[1]}) and says so (${told})`);
  const third = await open();
  await toMenu(second);
  await press(second, 'F6');
  await waitFor(second, () => Module.savedTimes > 0, 'the second tab to save');
  const thirdRefused = /another tab/.test(await said(third));
  // The frame that takes Alt+x is the game's last: no frame follows to wait for.
  await second.keyboard.down('Alt');
  await tick(second);
  await second.keyboard.press('x');
  await second.evaluate(() => Module._burk_tick());
  await waitFor(second, () => /ended/.test(document.getElementById('status').textContent), 'the second game to end');
  await second.keyboard.up('Alt');
  await waitFor(third, () => /this tab read what it stored/.test(document.getElementById('saves').textContent),
                'the third tab to take over');
  const last = await files(third);
  check(thirdRefused && last.join() === '60,true',
        `the second's game ended: the third takes over and finds its speed built on the first's (${last[0]}), ` +
        `the pack still there (${last[1]})`);
  await context.close();
}

// A damaged burkrc, then a damaged store: each set aside (kept) and said,
// the game started, the other files as they were.
async function damagedFiles(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  await load(page, url);
  await waitFor(page, () => Module.savedTimes > 0, 'the first start to be saved');
  const files = () => page.evaluate(() => {
    const got = {};
    for (const name of FS.readdir('/game/burk')) {
      if (name !== '.' && name !== '..') got[name] = Array.from(FS.readFile('/game/burk/' + name)).join(',');
    }
    return got;
  });
  const damage = (name, bytes) => page.evaluate((n, b) => new Promise((resolve) => {
    FS.writeFile('/game/burk/' + n, new Uint8Array(b));
    FS.syncfs(false, resolve);
  }), name, bytes);
  const before = await files();
  const burkrc = before.burkrc.split(',').map(Number);
  const cut = burkrc.slice(0, 13);
  const damaged = [0x42, 0x55, 0x52, 0x4b, 0, 0, 0, 9, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0x7f, 0x7f];
  for (const [name, bytes, others] of [['burkrc', cut, ['levels.bkl', 'player.nam']],
                                       ['levels.bkl', damaged, ['burkrc', 'player.nam']]]) {
    const was = await files();
    await damage(name, bytes);
    await load(page, url);
    const now = await files();
    const said = await page.evaluate(() => document.getElementById('saves').textContent);
    const mode = await probe(page, PROBE.mode);
    check(mode === MODE.demo && now[name + '.damaged'] === bytes.join(',') && now[name] !== bytes.join(',') &&
          others.every((o) => now[o] === was[o] || o === 'burkrc' && name === 'burkrc') &&
          said.includes(name + ' was damaged') && said.includes(name + '.damaged'),
          `a damaged ${name}: the game starts, the file kept as ${name}.damaged and said, ` +
          `${others.join(' and ')} as they were (${said.slice(0, 70)}…)`);
  }
  await context.close();
}

// Fitted from the start (the browser SDL resets the canvas's size when the
// game opens its screen): 1920 x 1080, and 1280 x 720 at device scale 1.5.
async function fittedAtLoad(browser, url, problems) {
  for (const [width, height, deviceScaleFactor] of [[1920, 1080, 1], [1280, 720, 1.5]]) {
    const { context, page } = await freshPage(browser, problems, (p) =>
      p.setViewport({ width, height, deviceScaleFactor }));
    await load(page, url);
    const shown = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return [r.width * window.devicePixelRatio, r.height * window.devicePixelRatio].map(Math.round);
    });
    check(shown[0] === 1280 && shown[1] === 960,
          `at load in ${width} x ${height} at scale ${deviceScaleFactor}: 1280 x 960 device pixels (${shown.join(' x ')})`);
    await context.close();
  }
}

// Export downloads every file of burk/, Reset (asked) deletes them, Import
// (asked) puts the exported ones back.
async function exportResetImport(browser, url, problems) {
  const { context, page } = await freshPage(browser, problems);
  page.on('dialog', (dialog) => dialog.accept());
  await load(page, url);
  await waitFor(page, () => Module.savedTimes > 0, 'the first start to be saved');
  const marker = [7, 0, 255, 10, 13];
  await page.evaluate((m) => {
    FS.writeFile('/game/burk/marker.bin', new Uint8Array(m));
    // The download's contents, read back from the link the page makes.
    HTMLAnchorElement.prototype.click = function () {
      fetch(this.href).then((r) => r.text()).then((t) => { window.exported = t; });
    };
  }, marker);
  await page.click('#export');
  await waitFor(page, () => window.exported !== undefined, 'the export');
  const exported = JSON.parse(await page.evaluate(() => window.exported));
  const names = Object.keys(exported.files).sort();
  const markerBack = Array.from(Buffer.from(exported.files['marker.bin'] || '', 'base64'));
  check(names.includes('burkrc') && names.includes('levels.bkl') && markerBack.join() === marker.join(),
        `Export downloads the player's files (${names.join(', ')})`);
  await Promise.all([page.waitForNavigation(), page.click('#reset')]);
  await load(page, url);
  const afterReset = await page.evaluate(() => FS.analyzePath('/game/burk/marker.bin').exists);
  const file = path.join(fs.mkdtempSync(path.join(require('os').tmpdir(), 'burk-export-')), 'burrowkin-files.json');
  fs.writeFileSync(file, JSON.stringify(exported));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import')]);
  await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
  await load(page, url);
  const back = await page.evaluate(() => Array.from(FS.readFile('/game/burk/marker.bin')).join());
  check(!afterReset && back === marker.join(), 'Reset deletes them, Import puts the exported files back');
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  await context.close();
}

async function main() {
  const encodings = new Set();
  const server = await serve(site, (request, encoding) => encodings.add(encoding));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch(CHROMIUM);
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => {
      problems.push(String(error));
      if (process.env.BURK_BROWSER_LOG) console.log('page error: ' + error);
    });
    page.on('response', (response) => {
      if (response.status() >= 400 && process.env.BURK_BROWSER_LOG) console.log('page asked for ' + response.url());
    });
    page.on('console', (message) => {
      if (process.env.BURK_BROWSER_LOG || message.type() === 'error') console.log('page: ' + message.text());
    });
    await page.setViewport({ width: 700, height: 900 });
    await load(page, url);

    const size = SITE_FILES.reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
    check(size < DOWNLOAD_LIMIT, `download ${size} bytes (html + js + wasm + data) under 2 MB`);
    check(encodings.size === 1 && encodings.has('br'), `every file sent as brotli (${[...encodings].join(', ')})`);

    if (measureSeconds > 0) {
      await page.evaluate(() => Module._burk_frame_stats(3));
      await sleep(measureSeconds * 1000);
      const [count, total, worst, games] = await page.evaluate(() => [0, 1, 2, 4].map((w) => Module._burk_frame_stats(w)));
      console.log(`${count} animation frames (${games} game frames) in ${measureSeconds} s of the demonstration: ` +
                  `mean ${(total / count).toFixed(3)} ms per animation frame, ${(total / games).toFixed(3)} ms ` +
                  `per game frame, longest ${worst.toFixed(3)} ms`);
      return;
    }

    // The demonstration's first picture stands for about a second: the
    // desktop game shows the same bytes through the same palette.
    await page.evaluate(() => Module._burk_manual_ticks(1));
    check(await probe(page, PROBE.mode) === MODE.demo && await probe(page, PROBE.level) === 0,
          'a first start demonstrates level 0');
    const golden = readPpm(goldenPath);
    const differ = differingPixels(await canvasRgb(page), golden);
    check(differ === 0, `the first picture matches the desktop game's (${differ} pixels differ)`);
    const style = await page.evaluate(() => getComputedStyle(Module.canvas).imageRendering);
    check(style === 'pixelated', `the canvas is scaled with crisp pixels (${style})`);
    // Whole multiples of device pixels where two or more fit; below that the
    // largest size that fits.
    const widths = [];
    for (const [w, h, scale] of [[1400, 1100, 1], [1920, 1080, 1], [1280, 720, 1.5], [1000, 700, 1]]) {
      await page.setViewport({ width: w, height: h, deviceScaleFactor: scale });
      await sleep(100);
      widths.push(await page.evaluate(() => Math.round(Module.canvas.getBoundingClientRect().width *
                                                       window.devicePixelRatio)));
    }
    check(widths.join(' ') === '1280 1280 1280 922',
          `whole multiples: 1280 device pixels wide at 1400 x 1100, 1920 x 1080 and at 1280 x 720 scaled 1.5; ` +
          `922 at 1000 x 700 (${widths.join(', ')})`);
    await page.setViewport({ width: 700, height: 900 });

    // The menu.
    for (let i = 0; i < 115; i++) await tick(page);   // past the still second, and some frames
    // The mouse on a canvas shown twice as large lands on the game's pixel.
    await page.setViewport({ width: 1400, height: 1100 });
    await sleep(50);
    const box = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await page.mouse.move(box.x + 2 * 300 + 1, box.y + 2 * 200 + 1);
    await tick(page);
    const at = [await probe(page, PROBE.x), await probe(page, PROBE.y)];
    check(at[0] === 300 && at[1] === 200, `the mouse at game pixel 300, 200 on a doubled canvas (${at.join(', ')})`);
    await page.setViewport({ width: 700, height: 900 });
    const shown = differingPixels(await canvasRgb(page), await screenRgb(page));
    check(shown === 0, `after frames of the demonstration the canvas shows the game's screen (${shown} pixels differ)`);
    await press(page, ' ');
    check(await probe(page, PROBE.mode) === MODE.menu, 'Space opens the menu');
    const menu = await canvasRgb(page);
    check(differingPixels(menu, golden) > 10000, 'the menu replaced the field');
    await press(page, 'f');
    const full = await page.evaluate(() => document.fullscreenElement ? document.fullscreenElement.id : '');
    const afterF = differingPixels(await canvasRgb(page), await screenRgb(page));
    check(full === 'stage' && afterF === 0 && await probe(page, PROBE.mode) === MODE.menu,
          `f on the menu: the browser's full screen (${full || 'none'}), the menu still shown (${afterF} pixels differ)`);
    await press(page, 'f');
    check(await page.evaluate(() => !document.fullscreenElement), 'f again leaves the full screen');

    // A second tab of the same profile, opened with the files as they are
    // now: it plays but saves nothing, so its older copy never replaces the
    // run the first tab stores below.
    const tabB = await browser.newPage();
    await load(tabB, url);
    await page.bringToFront();
    await page.focus('#canvas');
    await press(page, 'ArrowDown');   // the first tab lost the keyboard to it: a key goes on
    check(await probe(page, PROBE.paused) === 0 && await probe(page, PROBE.mode) === MODE.menu,
          'a second tab opened: the first goes on with a key');

    // Level 1, played with the master movie's keys one tick at a time.
    await press(page, ' ');
    check(await probe(page, PROBE.mode) === MODE.play && await probe(page, PROBE.level) === 1,
          'Space on the menu plays the first unsolved level, 1');
    const saves = await page.evaluate(() => Module.savedTimes || 0);
    let held = null;
    for (const [count, action] of masterMovie(mastersPath, 1)) {
      const key = ACTION_KEYS[action];
      if (key !== held) {
        if (held) await page.keyboard.up(held);
        if (key) await page.keyboard.down(key);
        held = key;
      }
      for (let i = 0; i < count && !(await probe(page, PROBE.escaped)); i++) await tick(page);
    }
    if (held) await page.keyboard.up(held);
    if (process.env.BURK_BROWSER_LOG)
      console.log('after the movie: ticks ' + await probe(page, PROBE.ticks) + ', mode ' + await probe(page, PROBE.mode) +
                  ', level ' + await probe(page, PROBE.level) + ', sound ' + await probe(page, PROBE.sound));
    check(await probe(page, PROBE.escaped) !== 0, 'the master movie\'s keys pass level 1');
    // The victory effect is heard out, then the tally waits for a key.
    for (let i = 0; i < 400 && (await probe(page, PROBE.modal)) !== 2; i++) {
      await sleep(5);
      await tick(page);
    }
    check(await probe(page, PROBE.modal) === 2, 'the tally waits for a key');
    await press(page, ' ');
    check(await probe(page, PROBE.level) === 2 && await probe(page, PROBE.modal) === 0,
          'Space after the tally goes on to level 2');
    await waitFor(page, `(Module.savedTimes || 0) > ${saves}`, 'the store to be saved');

    // Tab B changes the speed (a write of burkrc), then closes.
    await tabB.bringToFront();
    await tabB.focus('#canvas');
    await tabB.evaluate(() => Module._burk_manual_ticks(1));
    await ticks(tabB, 60);
    await press(tabB, ' ');
    await press(tabB, 'F6');
    await ticks(tabB, 3);
    const told = await tabB.evaluate(() => document.getElementById('saves').textContent);
    check(await tabB.evaluate(() => !Module.savedTimes) && /another tab/.test(told),
          `the second tab saves nothing and says so (${told.slice(0, 60)}…)`);
    await tabB.close();
    await page.bringToFront();

    // After a reload the stored run is there: level 1 is demonstrated and
    // the first unsolved level is 2.
    await load(page, url);
    await page.evaluate(() => Module._burk_manual_ticks(1));
    check(await probe(page, PROBE.mode) === MODE.demo && await probe(page, PROBE.level) === 1,
          'after a reload level 1 has a movie to demonstrate');
    for (let i = 0; i < 55; i++) await tick(page);
    await press(page, ' ');
    await press(page, ' ');
    check(await probe(page, PROBE.level) === 2, 'and the first unsolved level is now 2');

    // The level editor with the mouse, and back to play.
    await press(page, 'F3');
    const inEditor = await probe(page, PROBE.mode) === 0;
    const box2 = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, scale: r.width / 640 };
    });
    await page.mouse.move(box2.x + 200.7 * box2.scale, box2.y + 150.7 * box2.scale);
    await tick(page);
    const pointed = [await probe(page, PROBE.x), await probe(page, PROBE.y)];
    await press(page, 'Escape');
    check(inEditor && Math.abs(pointed[0] - 200) <= 1 && Math.abs(pointed[1] - 150) <= 1 && await probe(page, PROBE.mode) === MODE.play,
          `F3 opens the level editor, the mouse points in it at a fractional scale (${pointed.join(', ')}), Escape plays`);

    // Keys the browser would act on stay with the game.
    await page.evaluate(() => {
      window.keptKeys = [];
      window.addEventListener('keydown', (e) => window.keptKeys.push(e.key + ':' + e.defaultPrevented));
    });
    for (const key of ['F5', 'F1', 'Alt', 'Control', ' ', 'ArrowDown']) await page.keyboard.press(key);
    const kept = await page.evaluate(() => window.keptKeys);
    check(kept.length === 6 && kept.every((k) => k.endsWith(':true')), `F-keys, Alt, Ctrl, Space kept (${kept.join(' ')})`);
    // They reach the game one a frame.
    await page.keyboard.press('Escape');
    for (let i = 0; i < 8; i++) await tick(page);

    // Alt+x ends the game: the page says so. Alt is held across frames, as
    // a player holds it.
    await page.keyboard.down('Alt');
    await sleep(100);
    await page.keyboard.press('x');
    await sleep(100);
    await page.keyboard.up('Alt');
    await waitFor(page, () => /ended/.test(document.getElementById('status').textContent), 'the end');
    const ended = await page.evaluate(() => document.getElementById('status').textContent);
    check(/ended/.test(ended), `Alt+x ends the game (${ended})`);
    await fittedAtLoad(browser, url, problems);
    await focusAndQueuedKeys(browser, url, problems);
    await phones(browser, url, problems);
    await gamepad(browser, url, problems);
    await links(browser, url, problems);
    await chooser(browser, url, problems);
    await packs(browser, url, problems);
    await hint(browser, url, problems);
    await savingHandedOver(browser, url, problems);
    await damagedFiles(browser, url, problems);
    await exportResetImport(browser, url, problems);
    check(problems.length === 0, 'no errors on the page' + (problems.length ? ': ' + problems.join('; ') : ''));
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => process.exit(failures ? 1 : 0), (error) => {
  console.error('FAIL ' + (error && error.stack ? error.stack : error));
  process.exit(1);
});
