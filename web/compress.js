#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// Writes FILE.br and FILE.gz beside each file named, at the strongest
// settings, for a server that sends them to browsers taking them.
'use strict';

const fs = require('fs');
const zlib = require('zlib');

for (const file of process.argv.slice(2)) {
  const bytes = fs.readFileSync(file);
  const br = zlib.brotliCompressSync(bytes, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } });
  const gz = zlib.gzipSync(bytes, { level: zlib.constants.Z_BEST_COMPRESSION });
  fs.writeFileSync(file + '.br', br);
  fs.writeFileSync(file + '.gz', gz);
}
