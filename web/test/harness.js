// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser test and the page measurement share: Chromium started
// headless with a fresh profile, the site served, the page's state read.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { createServer } = require('../serve.js');

// Status 77: CTest counts the test as skipped.
function skip(why) {
  console.log('skipped: ' + why);
  process.exit(77);
}

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  puppeteer = null;
}

// CHROMIUM names the browser; otherwise the first chromium on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return fs.existsSync(process.env.CHROMIUM) ? process.env.CHROMIUM : null;
  for (const dir of String(process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (dir && fs.existsSync(file)) return file;
    }
  }
  return null;
}

function needs(site) {
  if (!puppeteer) skip('no puppeteer-core (./build.sh web fetches it)');
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) skip('no browser build in ' + site + ' (./build.sh web makes it)');
  const chromium = findChromium();
  if (!chromium) skip('no chromium on PATH (or CHROMIUM)');
  return chromium;
}

// Headless, offline-minded, a profile of its own that close() removes.
async function launch(chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'burk-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');   // root cannot use the sandbox
  const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

function serve(folder, onRequest, plain = false) {
  const server = createServer(folder, onRequest, plain);
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(page, expression, what, tries = 400) {
  for (let i = 0; i < tries; i++) {
    if (await page.evaluate(expression)) return true;
    await sleep(25);
  }
  throw new Error('timed out waiting for ' + what);
}

module.exports = { skip, needs, launch, serve, sleep, waitFor };
