#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// Serves the browser build's folder, sending each file's .br or .gz
// neighbour when the browser takes that encoding:
//
//   node web/serve.js build-web [port]
//
// The test drives the page through the same server.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.bkl': 'application/octet-stream' };
// Smallest first: brotli, then gzip, then the file itself.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch (error) {
    return false;
  }
}

// The request's file under root, or null (outside root, or none).
function fileFor(root, url) {
  let name;
  try {
    name = decodeURIComponent(url.split(/[?#]/)[0]);
  } catch (error) {
    return null;
  }
  const file = path.join(root, name === '/' || name === '' ? 'index.html' : name);
  return file.startsWith(root + path.sep) && isFile(file) ? file : null;
}

// onRequest(request, encoding, bytes) is told of every file sent; plain
// sends the files themselves only (to measure what compression saves).
function createServer(folder, onRequest, plain = false) {
  const root = path.resolve(folder);
  return http.createServer((request, response) => {
    const file = fileFor(root, request.url);
    if (!file || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(file ? 405 : 404);
      response.end();
      return;
    }
    const accepted = String(request.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
    let sent = file;
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    for (const [encoding, suffix] of plain ? [] : ENCODINGS) {
      if (accepted.includes(encoding) && isFile(file + suffix)) {
        sent = file + suffix;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(sent).size;
    if (onRequest) onRequest(request, headers['Content-Encoding'] || 'identity', headers['Content-Length']);
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(sent).pipe(response);
  });
}

module.exports = { createServer };

if (require.main === module) {
  const folder = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  if (!folder || !isFile(path.join(folder, 'index.html'))) {
    console.error('usage: serve.js FOLDER [PORT]   (FOLDER holds index.html)');
    process.exit(2);
  }
  createServer(folder).listen(port, () => console.log(`http://localhost:${port}/ serves ${folder}`));
}
