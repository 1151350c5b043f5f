#!/usr/bin/env node
// A screenshot of a replay page at one moment, in headless Chromium (Debian's).
//
//   node replay/screenshot.mjs PAGE.html OUT.png [--time S] [--size 1280x800] [--full]
//
// --full takes the whole page rather than the first screen.
import path from 'node:path';
import { chromium } from 'playwright-core';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args.splice(i, 2)[1] : fallback;
};
const time = option('--time', '0');
const [width, height] = option('--size', '1280x800').split('x').map(Number);
const full = args.includes('--full');
const [page, out] = args.filter((a) => a !== '--full');
if (!page || !out || !(width > 0 && height > 0)) {
  process.stderr.write('usage: screenshot.mjs PAGE.html OUT.png [--time S] [--size WxH] [--full]\n');
  process.exit(2);
}
const browser = await chromium.launch({
  executablePath: process.env.KESTRUM_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
try {
  const tab = await browser.newPage({ viewport: { width, height } });
  await tab.goto(`file://${path.resolve(page)}#t=${time}`);
  await tab.waitForSelector('body[data-ready="1"]');
  await tab.screenshot({ path: out, fullPage: full });
} finally {
  await browser.close();
}
