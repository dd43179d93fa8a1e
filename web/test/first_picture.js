#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// Time from asking for the page to the game's first picture on the canvas,
// with Chromium's network held to 1.6 Mbit/s down, 750 kbit/s up and 40 ms
// of latency, and the bytes that came; the median of five loads.
//
//   node first_picture.js SITE [--plain]
//
// --plain serves the files themselves, not their .br or .gz.
'use strict';

const { needs, launch, serve } = require('./harness.js');

const site = process.argv[2];
const plain = process.argv.includes('--plain');
const chromium = needs(site);

// Set before the page's own scripts: the first animation frame whose
// canvas holds a pixel that is not black.
function watchCanvas() {
  const look = () => {
    const canvas = document.getElementById('canvas');
    if (canvas && canvas.width > 0) {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] || data[i + 1] || data[i + 2]) {
          window.firstPictureMs = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function main() {
  let bytes = 0;
  const server = await serve(site, (request, encoding, n) => { bytes += Number(n); }, plain);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const times = [];
  let sent = 0;
  for (let run = 0; run < 5; run++) {
    const browser = await launch(chromium);
    try {
      const page = await browser.newPage();
      const client = await page.createCDPSession();
      await client.send('Network.enable');
      await client.send('Network.setCacheDisabled', { cacheDisabled: true });
      await client.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
        downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
      await page.evaluateOnNewDocument(watchCanvas);
      bytes = 0;
      await page.goto(url);
      await page.waitForFunction(() => window.firstPictureMs !== undefined, { timeout: 60000, polling: 50 });
      times.push(await page.evaluate(() => window.firstPictureMs));
      sent = bytes;
    } finally {
      await browser.close();
    }
  }
  server.close();
  times.sort((a, b) => a - b);
  console.log(`${plain ? 'plain' : 'compressed'}: ${sent} bytes sent, first picture after ` +
              `${(times[2] / 1000).toFixed(2)} s (median of ${times.map((t) => (t / 1000).toFixed(2)).join(', ')})`);
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
