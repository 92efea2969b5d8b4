// The CPU share of a running intro over 30 s, from /proc: the user and system time of a whole
// process tree, as a share of one core. A measurement for the notes, not a test.
//
//   node cpu_share.js page SITE          headless Chromium on SITE/index.html (every process
//                                        of the browser), started by a click
//   node cpu_share.js tuneplay SITE      headless Chromium on SITE/tuneplay.html playing the
//                                        intro's tune (its button clicked), every process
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

// A Chromium process's kind (--type=renderer, gpu-process, utility ...), else its name.
function kind(pid) {
  try {
    // Chromium rewrites its command line as one string, so the options are looked for in it.
    const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
    const type = /--type=(\S+)/.exec(line);
    const utility = /--utility-sub-type=(\S+)/.exec(line);
    if (type) return type[1] + (utility ? ` (${utility[1]})` : '');
    return path.basename(line.split(/[\0 ]/)[0]);
  } catch (error) {
    return 'ended';
  }
}

// CPU ticks used so far by `root` and every process below it that is still running, by kind.
function treeTicks(root) {
  const processes = children();
  const byKind = new Map();
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    const entry = processes.get(pid);
    if (entry) byKind.set(`${kind(pid)} ${pid}`, entry.ticks);
    for (const [child, info] of processes) if (info.parent === pid) pending.push(child);
  }
  return byKind;
}

// The tree's share of one core, and each process's.
async function measure(root) {
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const before = treeTicks(root);
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = treeTicks(root);
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  const share = (ticks) => (100 * ticks / kClockTicks / elapsed).toFixed(1);
  let total = 0;
  const parts = [];
  for (const [name, ticks] of after) {
    const used = ticks - (before.get(name) || 0);
    total += used;
    if (used > 0) parts.push(`${name.replace(/ \d+$/, '')} ${share(used)} %`);
  }
  return `${share(total)} % of one core over ${seconds} s (${parts.join(', ')})`;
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
    console.log(`headless Chromium, whole tree: ${share}, at refresh ${refresh}`);
    await browser.close();
  } else if (mode === 'tuneplay') {
    const browser = await Browser.launch();
    const page = await browser.newPage();
    await page.goto(`file://${path.resolve(target)}/tuneplay.html`);
    await page.waitFor('typeof Module === "object" && Module.calledRun', 20000);
    const [x, y] = await page.evaluate(`(() => {
        const box = document.getElementById('intro-tune').getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];
      })()`);
    await page.click(x, y);
    await page.waitFor('kyrnTune.playing', 20000); for (let i = 0; i < Number(process.env.VEES || 0); ++i) await page.press('v', 'KeyV', 'v');
    const share = await measure(browser.pid);
    const status = await page.evaluate('kyrnTune.status');
    console.log(`headless Chromium, tuneplay.html, whole tree: ${share}, at ${status}`);
    await browser.close();
  } else if (mode === 'native') {
    const intro = spawn(target, ['--mute'], { stdio: 'ignore' });
    const share = await measure(intro.pid);
    console.log(`native intro window: ${share}`);
    intro.kill('SIGTERM');
  } else {
    throw new Error('usage: node cpu_share.js page SITE | tuneplay SITE | native INTRO');
  }
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
