#!/usr/bin/env node
// How long a replay page takes to open in headless Chromium: from the start of the
// navigation to the page being ready (data decoded, panel, lamps, track and charts built),
// as the page itself measures it. Prints the median and the range of repeated loads.
//
//   node replay/bench_load.mjs PAGE.html [LOADS]
import path from 'node:path';
import { chromium } from 'playwright-core';

const [file, loadsArg] = process.argv.slice(2);
if (!file) {
  process.stderr.write('usage: bench_load.mjs PAGE.html [LOADS]\n');
  process.exit(2);
}
const loads = Number(loadsArg || 10);
const browser = await chromium.launch({
  executablePath: process.env.KESTRUM_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const times = [];
  for (let i = 0; i <= loads; ++i) {
    await page.goto(`file://${path.resolve(file)}?load=${i}`);
    await page.waitForSelector('body[data-ready="1"]');
    const ms = Number(await page.evaluate(() => document.body.dataset.loadMs));
    if (i > 0) times.push(ms);  // the first load warms the browser's caches
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`${path.basename(file)}: ready after ${median} ms (median of ${times.length}; ` +
              `${times[0]} .. ${times[times.length - 1]} ms)`);
} finally {
  await browser.close();
}
