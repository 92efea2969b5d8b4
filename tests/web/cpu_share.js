// The CPU share of a running intro over 30 s, from /proc: the user and system time of a whole
// process tree, as a share of one core. A measurement for the notes, not a test.
//
//   node cpu_share.js page SITE          headless Chromium on SITE/index.html (every process
//                                        of the browser), started by a click
//   node cpu_share.js native INTRO       the native intro in a window on a running X server
//                                        ($DISPLAY, e.g. under xvfb-run), with its sound muted
//
// SECONDS (default 30) sets the span; the first 3 s after the start are not counted.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Browser } = require('./cdp.js');

const kClockTicks = 100;  // USER_HZ on Linux
const seconds = Number(process.env.SECONDS || 30);

function children() {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (error) {
      // the process has just ended
    }
  }
  return parents;
}

// CPU ticks used so far by `root` and every process below it that is still running.
function treeTicks(root) {
  const processes = children();
  let total = 0;
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    const entry = processes.get(pid);
    if (entry) total += entry.ticks;
    for (const [child, info] of processes) if (info.parent === pid) pending.push(child);
  }
  return total;
}

async function measure(root) {
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const before = treeTicks(root);
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const ticks = treeTicks(root) - before;
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  return (100 * ticks / kClockTicks / elapsed).toFixed(1);
}

(async () => {
  const [mode, target] = process.argv.slice(2);
  if (mode === 'page') {
    const browser = await Browser.launch();
    const page = await browser.newPage();
    await page.goto(`file://${path.resolve(target)}/index.html`);
    await page.waitFor('typeof Module === "object" && Module.calledRun', 20000);
    await page.click(400, 300);
    const share = await measure(browser.pid);
    const refresh = await page.evaluate('kyrnPage.refresh');
    console.log(`headless Chromium, whole tree: ${share} % of one core over ${seconds} s ` +
      `(refresh ${refresh})`);
    await browser.close();
  } else if (mode === 'native') {
    const intro = spawn(target, ['--mute'], { stdio: 'ignore' });
    const share = await measure(intro.pid);
    console.log(`native intro window: ${share} % of one core over ${seconds} s`);
    intro.kill('SIGTERM');
  } else {
    throw new Error('usage: node cpu_share.js page SITE | native INTRO');
  }
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
