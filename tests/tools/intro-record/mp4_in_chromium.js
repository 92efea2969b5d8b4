// The .mp4 for sharing plays in a browser: headless Chromium (through the web tests' DevTools
// client, tests/web/cdp.js) loads a page with the file in a <video>, reads its size and length,
// and plays it to the end, decoding frames, with no media error. Skips (77) without Chromium.
// (That the index comes first is checked on the file itself, in record_test.)
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Browser } = require('../../web/cdp.js');

async function main() {
  const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(chromium)) {
    console.log(`skipped: no ${chromium}`);
    process.exit(77);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kyrn-mp4-chromium-'));
  try {
    const file = path.join(dir, 'intro.mp4');
    const run = spawnSync(process.env.INTRO_RECORD, ['--refreshes', '140', file], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    fs.writeFileSync(path.join(dir, 'index.html'),
      '<!doctype html><video id="v" src="intro.mp4" preload="auto" muted></video>');

    const browser = await Browser.launch({ executable: chromium });
    try {
      const page = await browser.newPage();
      await page.goto('file://' + path.join(dir, 'index.html'));
      await page.waitFor('document.getElementById("v") && document.getElementById("v").readyState >= 1',
        20000, 'the video\'s size and length');
      const [width, height, duration] = await page.evaluate(
        '(v => [v.videoWidth, v.videoHeight, v.duration])(document.getElementById("v"))');
      assert.deepEqual([width, height], [1440, 1080]);
      // 140 refreshes from the first in mode 0x13, and the sound from power-on: about 2 s.
      assert.ok(Math.abs(duration - 141 * 359200 / 25175000) < 0.05, `duration ${duration}`);
      await page.evaluate('document.getElementById("v").play()');
      await page.waitFor('document.getElementById("v").ended || document.getElementById("v").error',
        20000, 'the end of the video');
      assert.equal(await page.evaluate('document.getElementById("v").error'), null);
      assert.ok(await page.evaluate('document.getElementById("v").getVideoPlaybackQuality().totalVideoFrames') > 0);
    } finally {
      await browser.close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log('the .mp4 plays in Chromium');
}

main().catch((error) => { console.error(`FAILED: ${error.stack || error}`); process.exit(1); });
