// The pages in a real headless Chromium, against the native tools.
//
//   node web_test.js capture|real-time|tuneplay|tuneplay-wav|tuneplay-views
//
// Environment: SITE (the built site folder), INTRO_CAPTURE, TUNEPLAY, TUNEC, PATTERN_LINES (the
// native tools; pattern_lines prints libkyrnplay's text of an order entry's lines), TUNE
// (assets/tune.rad), CHROMIUM (default /usr/bin/chromium; without it the test is skipped,
// exit 77). Every page is opened from disk (file://); any uncaught error or console error on a
// page fails the test.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Browser } = require('./cdp.js');
const { decodePng } = require('./png.js');

const site = path.resolve(process.env.SITE || 'build-web/site');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kyrn-web-test-'));
const kRefreshHz = 70.086;

function tool(name) {
  const file = process.env[name];
  if (!file) throw new Error(`${name} is not set`);
  return path.resolve(file);
}

async function openPage(browser, file, fragment = '') {
  const page = await browser.newPage();
  await page.goto(`file://${path.join(site, file)}${fragment ? '#' + fragment : ''}`);
  return page;
}

async function closePage(browser, page) {
  assert.deepEqual(page.problems, [], 'errors on the page');
  await browser.send('Target.closeTarget', { targetId: page.targetId });
}

// intro-capture's files for one scenario.
function nativeCapture(args) {
  const out = path.join(scratch, `capture${args.join('')}`);
  if (!fs.existsSync(out)) {
    spawnSync(tool('INTRO_CAPTURE'), [...args, out], { stdio: 'ignore' });
  }
  return out;
}

function nonEmptyLines(text) { return text.split('\n').filter((line) => line.trim() !== ''); }

// Capture mode: the image of refresh R, pixel for pixel, for a few refreshes of each scenario,
// and the text screen at the end.
async function testCapture(browser) {
  const scenarios = [
    { args: [], refreshes: [1, 2, 137, 700, 2000] },
    { args: ['--key-at', '250'], refreshes: [250, 251, 260, 'last'] },
    { args: ['--break-at', '90'], refreshes: [3, 90, 91, 'last'] },
    { args: ['--no-chip', '--key-at', '40'], refreshes: [39, 41, 'last'] },
  ];
  for (const { args, refreshes } of scenarios) {
    const out = nativeCapture(args);
    const images = fs.readdirSync(out).filter((name) => name.startsWith('refresh-')).sort();
    const fragment = [];
    for (let i = 0; i < args.length; ++i) {
      if (args[i + 1] !== undefined && !args[i + 1].startsWith('--')) {
        fragment.push(`${args[i].slice(2)}=${args[++i]}`);
      } else {
        fragment.push(args[i].slice(2));
      }
    }
    for (const wanted of refreshes) {
      const refresh = wanted === 'last' ? images.length : wanted;
      const label = `capture=${refresh} ${args.join(' ')}`;
      const page = await openPage(browser, 'index.html', [`capture=${refresh}`, ...fragment].join('&'));
      await page.waitFor(`document.title === 'refresh ${refresh}'`, 60000, `${label}: the title`);
      const shot = decodePng(await page.screenshot({ x: 0, y: 0, width: 320, height: 200 }));
      const expected = decodePng(fs.readFileSync(
        path.join(out, `refresh-${String(refresh).padStart(5, '0')}.png`)));
      assert.equal(shot.width, 320);
      let differing = 0;
      for (let i = 0; i < expected.rgba.length; i += 4) {
        if (shot.rgba.compare(expected.rgba, i, i + 3, i, i + 3) !== 0) ++differing;
      }
      assert.equal(differing, 0, `${label}: pixels that differ from intro-capture's`);
      if (wanted === 'last' || args.length === 0) {
        await page.waitFor('kyrnPage.ended', 60000, `${label}: the end`);
        const text = await page.evaluate('kyrnPage.text');
        const expectedText = fs.readFileSync(path.join(out, 'text.txt'), 'latin1');
        assert.deepEqual(nonEmptyLines(text), nonEmptyLines(expectedText), `${label}: text screen`);
      }
      await closePage(browser, page);
    }
  }

  // A bad option, or a refresh number the command line would refuse, gets intro-capture's own
  // message and exit status, shown on the page; no number wraps around to a refresh it can draw.
  const refused = [
    { fragment: 'capture=5&key-at=soon', args: ['--key-at', 'soon'] },
    { fragment: 'capture=1&key-at=', args: ['--key-at='] },
    { fragment: 'capture=1&key-at', args: ['OUT', '--key-at'] },
    { fragment: 'capture=1&break-at=18446744073709551616', args: ['--break-at', '18446744073709551616'] },
    { fragment: 'capture=1&no-chip=1', args: ['--no-chip=1'] },
    { fragment: 'capture=18446744073709551616', line: "kyrn-intro-capture: bad value for capture: '18446744073709551616'" },
    { fragment: 'capture=0', line: "kyrn-intro-capture: bad value for capture: '0'" },
    { fragment: 'capture=-1', line: "kyrn-intro-capture: bad value for capture: '-1'" },
    { fragment: 'capture', line: 'kyrn-intro-capture: capture needs a value' },
  ];
  for (const { fragment, args, line } of refused) {
    let expected = line;
    if (args) {
      const outArgs = args.includes('OUT') ? args.map((arg) => (arg === 'OUT' ? path.join(scratch, 'bad') : arg))
        : [...args, path.join(scratch, 'bad')];
      const native = spawnSync(tool('INTRO_CAPTURE'), outArgs, { encoding: 'utf8' });
      assert.equal(native.status, 2, `${fragment}: intro-capture refuses it`);
      expected = native.stderr.split('\n')[0];
    }
    const page = await openPage(browser, 'index.html', fragment);
    await page.waitFor('kyrnPage.ended', 20000, `${fragment}: the end`);
    assert.equal(await page.evaluate('kyrnPage.exitCode'), 2, `${fragment}: exit status`);
    assert.deepEqual(await page.evaluate('kyrnPage.output'), [expected], `${fragment}: the message`);
    assert.equal(await page.evaluate('kyrnPage.drawn'), 0, `${fragment}: nothing drawn`);
    await assertShown(page, expected, fragment);
    await closePage(browser, page);
  }

  // A refresh the run never reaches draws nothing and says why: the refresh limit (a number past
  // 32 bits, which once wrapped to refresh 1), or the intro's own end.
  const keyEnds = fs.readdirSync(nativeCapture(['--key-at', '250']))
    .filter((name) => name.startsWith('refresh-')).length;
  const unreached = [
    { fragment: 'capture=4294967297', exitCode: 124,
      line: 'kyrn-intro-capture: refresh 4294967297 was never reached: switched off after 2000 refreshes (--refreshes)' },
    { fragment: 'capture=12&refreshes=10', exitCode: 124,
      line: 'kyrn-intro-capture: refresh 12 was never reached: switched off after 10 refreshes (--refreshes)' },
    { fragment: `capture=${keyEnds + 1}&key-at=250`, exitCode: 0,
      line: `kyrn-intro-capture: refresh ${keyEnds + 1} was never reached: the intro ended after ${keyEnds} refreshes (exit code 0)` },
  ];
  for (const { fragment, exitCode, line } of unreached) {
    const page = await openPage(browser, 'index.html', fragment);
    await page.waitFor('kyrnPage.ended', 60000, `${fragment}: the end`);
    assert.equal(await page.evaluate('kyrnPage.exitCode'), exitCode, `${fragment}: exit status`);
    assert.equal((await page.evaluate('kyrnPage.output'))[0], line, `${fragment}: the message`);
    assert.equal(await page.evaluate('kyrnPage.drawn'), 0, `${fragment}: nothing drawn`);
    await assertShown(page, line, fragment);
    await closePage(browser, page);
  }
}

// `line` is on the page, in the text below the picture, where the user sees it.
async function assertShown(page, line, label) {
  assert.ok(await page.evaluate(`(() => {
      const text = document.getElementById('text');
      return !text.hidden && text.getBoundingClientRect().top >= 200 &&
        text.textContent.split('\\n').includes(${JSON.stringify(line)});
    })()`), `${label}: "${line}" shown on the page`);
}

// Per second from the first sound on: the RMS of native-rate samples (-1..1).
function levelsPerSecond(samples, rate) {
  const first = samples.findIndex((value) => value !== 0);
  const levels = [];
  for (let at = first; first >= 0 && at + rate <= samples.length; at += rate) {
    let sum = 0;
    for (let i = at; i < at + rate; ++i) sum += samples[i] * samples[i];
    levels.push(Math.sqrt(sum / rate));
  }
  return levels;
}

function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  const data = bytes.indexOf('data', 12, 'latin1');
  const count = bytes.readUInt32LE(data + 4) / 2;
  const samples = new Float32Array(count);
  for (let i = 0; i < count; ++i) samples[i] = bytes.readInt16LE(data + 8 + i * 2) / 32768;
  return { samples, rate: bytes.readUInt32LE(24) };
}

// Real time: 70 Hz refreshes, the sound's level, a key that fades it out, the farewell.
async function testRealTime(browser) {
  const page = await openPage(browser, 'index.html');
  await page.waitFor('typeof Module === "object" && Module.calledRun', 20000, 'the module');
  await page.click(400, 300);
  await page.waitFor('kyrnPage.refresh > 70', 20000, 'the first second of refreshes');
  const before = await page.evaluate('[performance.now(), kyrnPage.refresh]');
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const after = await page.evaluate('[performance.now(), kyrnPage.refresh]');
  const rate = (after[1] - before[1]) / ((after[0] - before[0]) / 1000);
  assert.ok(Math.abs(rate / kRefreshHz - 1) < 0.02, `${rate.toFixed(2)} refreshes a second`);

  // The worklet plays the chip's own samples, at its native rate, and their level per second
  // of music matches tuneplay's render of the same seconds.
  const contextRate = await page.evaluate('kyrnPage.audio.context.sampleRate');
  assert.ok(Math.abs(contextRate - 3579545 / 72) < 1, `the AudioContext runs at ${contextRate} Hz`);
  const seconds = 4;
  const levels = await page.waitFor(`kyrnPage.audio.levels.length >= ${seconds} && kyrnPage.audio.levels`,
    20000, 'four seconds of sound in the worklet');
  const wav = path.join(scratch, 'tune.wav');
  execFileSync(tool('TUNEPLAY'), ['--seconds', String(seconds + 2), '--wav', wav, tool('TUNE')]);
  const { samples, rate: wavRate } = wavSamples(wav);
  const expected = levelsPerSecond(samples, wavRate);
  for (let s = 0; s < seconds; ++s) {
    assert.ok(levels[s] > 0.01, `second ${s}: not silent (${levels[s]})`);
    assert.ok(Math.abs(levels[s] / expected[s] - 1) < 0.05,
      `second ${s}: level ${levels[s].toFixed(4)} against tuneplay's ${expected[s].toFixed(4)}`);
  }

  await page.press(' ', 'Space', ' ');
  await page.waitFor('kyrnPage.ended', 20000, 'the end after a key');
  assert.equal(await page.evaluate('kyrnPage.exitCode'), 0);
  const farewell = nonEmptyLines(fs.readFileSync(path.join(nativeCapture(['--key-at', '250']),
    'text.txt'), 'latin1'));
  assert.deepEqual(nonEmptyLines(await page.evaluate('kyrnPage.text')), farewell);
  assert.ok(await page.evaluate(`document.getElementById('text').textContent.includes(${JSON.stringify(farewell[0])})`),
    'the farewell shown as text');
  await closePage(browser, page);
}

async function chooseFiles(page, files) {
  const { root } = await page.send('DOM.getDocument');
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await page.send('DOM.setFileInputFiles', { nodeId, files });
}

function chooseFile(page, file) { return chooseFiles(page, [file]); }

// A tune of one voice made by tunec from `score`'s lines (its speed, timer, order list and
// pattern 0, for the organ below).
function scoredTune(name, score) {
  const file = path.join(scratch, `${name}.score`);
  fs.writeFileSync(file, [
    ...score.head,
    'instrument 1 organ',
    '  carrier   mult 1 level 4  attack 15 decay 2 sustain 4 release 6 hold',
    '  modulator mult 2 level 30 attack 15 decay 3 sustain 6 release 6',
    '  feedback 3 fm',
    'voice 0 organ instrument 1',
    `order ${score.order}`,
    'pattern 0 scale',
    `  organ ${score.organ}`,
    '',
  ].join('\n'));
  const tune = path.join(scratch, `${name}.rad`);
  execFileSync(tool('TUNEC'), [file, tune]);
  return tune;
}

// One pattern, a note on every fourth line, twice: it loops after 12.8 s.
function generatedTune() {
  return scoredTune('test', { head: ['speed 3'], order: '0 0',
    organ: 'c4:4 d4:4 e4:4 f4:4 | g4:4 a4:4 b4:4 c5:4 | c5:4 b4:4 a4:4 g4:4 | f4:4 e4:4 d4:4 c4:4 |' });
}

// The slowest lines RAD has, 31 ticks of the 18.2 Hz timer: a pattern lasts 109 s, and `count`
// entries of it before the order list loops.
function slowTune(name, count) {
  return scoredTune(name, { head: ['timer slow', 'speed 31'], order: `0:${count}`,
    organ: 'c4:16 | e4:16 | g4:16 | c5:16 |' });
}

// One channel, a held A4 of a pure sine (the carrier alone, its modulator silent), 7.7 s a
// pattern.
function sineTune() {
  const file = path.join(scratch, 'sine.score');
  fs.writeFileSync(file, [
    'speed 6',
    'instrument 1 sine',
    '  carrier   mult 1 level 0  attack 15 decay 0 sustain 0 release 0 hold',
    '  modulator mult 1 level 63 attack 15 decay 0 sustain 0 release 0',
    '  feedback 0 fm',
    'voice 0 sine instrument 1',
    'order 0',
    'pattern 0 held',
    '  sine a4:16 | -:16 | -:16 | -:16 |',
    '',
  ].join('\n'));
  const tune = path.join(scratch, 'sine.rad');
  execFileSync(tool('TUNEC'), [file, tune]);
  return tune;
}

// Each scope's lit pixels on the scopes' canvas, in the place the page gives it: for each column,
// the rows drawn in the trace's colour (the background and the zero line left out).
const kScopeRows = `kyrnTune.scopeRects.map(({ x: left, y: topRow, width, height }) => {
    const data = document.getElementById('scopes').getContext('2d')
      .getImageData(left, topRow, width, height).data;
    const columns = [];
    for (let x = 0; x < width; ++x) {
      const rows = [];
      for (let y = 0; y < height; ++y) {
        const at = (y * width + x) * 4;
        if (Math.max(data[at], data[at + 1], data[at + 2]) > 0x40) rows.push(y);
      }
      columns.push(rows);
    }
    return { height, columns };
  })`;

// The time of music in a status line, in seconds.
function statusSeconds(status) {
  const [, minutes, seconds] = status.match(/ (\d+):(\d\d\.\d) /);
  return Number(minutes) * 60 + Number(seconds);
}

// tuneplay.html with tuneplay's keys: a generated tune plays with the status line and tuneplay's
// sound, Space pauses, + and - move the volume, the cursor keys seek, q ends it; with several
// files n and p go on and back; a text file gives tuneplay's message and result, and leaves
// nothing of the tune before.
async function testTuneplay(browser) {
  const tune = generatedTune();
  const page = await openPage(browser, 'tuneplay.html');
  await page.waitFor('typeof Module === "object" && Module.calledRun', 20000, 'the module');
  await chooseFile(page, tune);
  const statusPattern = /^order +0\/2 +pattern +0 +line +\d+ +speed +3 +0:01\.\d .*[▁▂▃▄▅▆▇█·]{9}$/u;
  const first = await page.waitFor("kyrnTune.status.includes('0:01.') && kyrnTune.status", 20000,
    'a second of playing');
  assert.match(first, statusPattern);
  assert.equal(await page.evaluate("document.getElementById('playing').textContent"), 'test.rad');
  // The worklet plays the live playback's samples at the device's rate: their level per second
  // of music is that of tuneplay's WAV at that rate.
  const levels = await page.waitFor('kyrnTune.audio.levels.length >= 2 && kyrnTune.audio.levels',
    10000, 'two seconds of sound in the worklet');
  const deviceRate = await page.evaluate('kyrnTune.audio.context.sampleRate');
  const heard = path.join(scratch, 'test-heard.wav');
  execFileSync(tool('TUNEPLAY'), ['--seconds', '4', '--rate', String(Math.round(deviceRate)),
    '--wav', heard, tune]);
  const { samples, rate } = wavSamples(heard);
  const expected = levelsPerSecond(samples, rate);
  for (let s = 0; s < 2; ++s) {
    assert.ok(Math.abs(levels[s] / expected[s] - 1) < 0.05,
      `second ${s}: level ${levels[s].toFixed(4)} against tuneplay's ${expected[s].toFixed(4)}`);
  }
  assert.ok((await page.evaluate("document.getElementById('keys').textContent")).includes('Up/Down: order'),
    "tuneplay's keys shown");
  await page.press(' ', 'Space', ' ');
  const paused = await page.waitFor("kyrnTune.status.endsWith('paused') && kyrnTune.status", 5000,
    'the pause');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await page.evaluate('kyrnTune.status'), paused, 'time stands still while paused');
  await page.press('ArrowRight', 'ArrowRight');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await page.evaluate('kyrnTune.status'), paused, 'no seek while paused');
  await page.press(' ', 'Space', ' ');
  await page.waitFor("!kyrnTune.status.endsWith('paused')", 5000, 'the pause ended');

  // The volume: steps of 4, from 64 down and up, never past 64.
  const volumeSteps = [
    { key: ['-', 'Minus', '-'], times: 3, volume: 52 },
    { key: ['+', 'NumpadAdd', '+'], times: 1, volume: 56 },
    { key: ['+', 'NumpadAdd', '+'], times: 4, volume: 64 },
  ];
  for (const { key, times, volume } of volumeSteps) {
    for (let i = 0; i < times; ++i) await page.press(...key);
    await page.waitFor(`kyrnTune.status.includes(' vol ${volume} ')`, 5000, `vol ${volume}`);
  }

  // Seeks: 10 s of music forward and back, an order entry forward and back.
  await page.evaluate(`window.statusSeconds = ${statusSeconds.toString()}`);
  const before = statusSeconds(await page.evaluate('kyrnTune.status'));
  await page.press('ArrowRight', 'ArrowRight');
  const ahead = statusSeconds(await page.waitFor(
    `statusSeconds(kyrnTune.status) >= ${before + 10} && kyrnTune.status`, 5000, 'ten seconds on'));
  assert.ok(ahead < before + 15, `Right once: ${before} s to ${ahead} s`);
  await page.press('ArrowLeft', 'ArrowLeft');
  const back = statusSeconds(await page.waitFor(
    `statusSeconds(kyrnTune.status) < ${ahead - 5} && kyrnTune.status`, 5000, 'ten seconds back'));
  assert.ok(back > ahead - 10.05, `Left once: ${ahead} s to ${back} s`);
  const entry = (await page.evaluate('kyrnTune.status')).match(/^order +(\d)\/2/)[1];
  await page.press('ArrowUp', 'ArrowUp');
  await page.waitFor(`/^order +${1 - entry}\\/2 +pattern +0 +line +[0-9] /.test(kyrnTune.status)`, 5000,
    'the next entry, from its start');
  await page.press('ArrowDown', 'ArrowDown');
  await page.waitFor(`/^order +${entry}\\/2 +pattern +0 +line +[0-9] /.test(kyrnTune.status)`, 5000,
    'the entry before, from its start');
  assert.ok((await page.evaluate('kyrnTune.status')).includes(' vol 64 '), 'the volume kept over a seek back');
  await page.press('q', 'KeyQ', 'q');
  await page.waitFor('kyrnTune.exitCode !== null', 5000, 'the end after q');
  assert.equal(await page.evaluate('kyrnTune.exitCode'), 0);

  // Several files: n and p go on and back, p on the first stays there, n on the last ends the
  // run; the volume is kept from tune to tune; one that does not start is passed over.
  const text = path.join(scratch, 'notes.rad');
  fs.writeFileSync(text, 'these are notes, not a tune\n');
  const other = slowTune('slow2', 2);
  await page.evaluate('kyrnTune.messages = []');
  await chooseFiles(page, [tune, other, text]);
  const playing = (name) => page.waitFor(
    `kyrnTune.playing && kyrnTune.file === '${name}' && kyrnTune.status !== '' && kyrnTune.status`, 5000,
    `${name} plays`);
  await playing('test.rad');
  assert.equal(await page.evaluate("document.getElementById('playing').textContent"), 'test.rad (1 of 3)');
  await page.press('-', 'Minus', '-');
  await page.press('n', 'KeyN', 'n');
  assert.match(await playing('slow2.rad'), / vol 60 /);
  assert.equal(await page.evaluate("document.getElementById('playing').textContent"), 'slow2.rad (2 of 3)');
  for (const [key, name] of [['p', 'test.rad'], ['p', 'test.rad'], ['n', 'slow2.rad']]) {
    const starts = await page.evaluate('kyrnTune.starts');
    await page.press(key, `Key${key.toUpperCase()}`, key);
    await page.waitFor(`kyrnTune.starts > ${starts}`, 5000, `${key}: ${name} starts`);
    await playing(name);
  }
  await page.press('n', 'KeyN', 'n');
  await page.waitFor('kyrnTune.exitCode !== null', 5000, 'the end after the last');
  const native = spawnSync(tool('TUNEPLAY'), ['--seconds', '1', ...[tune, other, text].map((file) => path.basename(file))],
    { encoding: 'utf8', cwd: scratch, env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  assert.equal(await page.evaluate('kyrnTune.exitCode'), native.status);
  const ran = await page.evaluate('kyrnTune.messages');
  assert.equal(ran[ran.length - 1], 'exit status 1: a tune did not start');
  assert.ok(ran.includes('tuneplay: notes.rad: not a RAD tune (result 3)'), ran.join('; '));

  // A text file after a tune that played: tuneplay's line and status, in words; the tune's
  // status and its WAV are gone.
  await chooseFile(page, tune);
  await playing('test.rad');
  assert.equal(await page.evaluate("document.getElementById('wav').disabled"), false);
  const alone = spawnSync(tool('TUNEPLAY'), ['--seconds', '1', path.basename(text)],
    { encoding: 'utf8', cwd: scratch });
  await page.evaluate('kyrnTune.messages = []');
  await chooseFile(page, text);
  await page.waitFor("kyrnTune.exitCode !== null && kyrnTune.messages.length >= 3", 5000,
    'the result for a text file');
  const messages = await page.evaluate('kyrnTune.messages');
  assert.match(alone.stderr, /\(result 3\)/);
  assert.deepEqual(messages, ['exit status 0: the tune played', alone.stderr.trim(),
    `exit status ${alone.status}: the tune did not start`]);
  assert.equal(await page.evaluate('kyrnTune.exitCode'), alone.status);
  assert.deepEqual(await page.evaluate(`[kyrnTune.status, document.getElementById('status').textContent,
    document.getElementById('wav').disabled]`), ['', '', true], 'no status, no WAV after a failed file');
  await closePage(browser, page);
}

// tuneplay.html's "render WAV": tuneplay's file; a tune that does not loop within the page's limit
// refused before a sample is made; a long render in slices, the page drawing its frames
// meanwhile, with a progress line and a stop. Each render first stops the tune that plays.
async function testTuneplayWav(browser) {
  const page = await openPage(browser, 'tuneplay.html');
  await page.waitFor('typeof Module === "object" && Module.calledRun', 20000, 'the module');
  const render = async (tune) => {
    await chooseFile(page, tune);
    await page.waitFor('kyrnTune.playing', 5000, `${tune} plays`);
    const renders = await page.evaluate("document.getElementById('wav').click(); kyrnTune.renders");
    await page.waitFor(`kyrnTune.renders > ${renders}`, 5000, `the render of ${tune}`);
    // The messages of the render alone: the tune's own end, its play stopped, came before.
    await page.evaluate('kyrnTune.messages.splice(0, kyrnTune.messages.indexOf("exit status 0: the tune played") + 1)');
  };
  const ended = async (what) => {
    await page.waitFor('kyrnTune.exitCode !== null', 60000, `the end of ${what}`);
    return page.evaluate(`({ code: kyrnTune.exitCode, messages: kyrnTune.messages,
      wav: kyrnTune.wav !== null, progress: kyrnTune.progress, lines: kyrnTune.progressLines,
      wavEnabled: !document.getElementById('wav').disabled,
      stopEnabled: !document.getElementById('stop').disabled })`);
  };

  // 3.9 hours to its loop; at 32 bits its size once wrapped to a WAV of 10 s and exit status 0.
  await render(slowTune('slow128', 128));
  const refused = await ended('the render of a tune that loops after 3.9 hours');
  assert.equal(refused.code, 1);
  assert.deepEqual(refused.messages, ["tuneplay: slow128.rad: not rendered: its WAV would pass the page's limit of 512 MiB (1:29:59 of music)",
    'exit status 1: no WAV made']);
  assert.equal(refused.wav, false, 'no WAV');
  assert.ok(refused.lines > 0, 'a progress line while it was played through');
  assert.equal(refused.progress, '', 'the progress line cleared at the end');

  // 54 minutes: frames go on being drawn while it renders; stop ends it without a WAV.
  await render(slowTune('slow30', 30));
  await page.waitFor("/^rendering WAV: [0-9:.]+ of 54:29\\.5 \\([0-9]+%\\)$/.test(kyrnTune.progress)", 30000,
    'the progress of the render itself');
  const frames = await page.evaluate(`new Promise((resolve) => {
      let count = 0;
      const frame = () => (++count === 10 ? resolve(kyrnTune.rendering) : requestAnimationFrame(frame));
      requestAnimationFrame(frame);
    })`);
  assert.equal(frames, true, 'ten frames drawn while the render went on');
  await page.evaluate("document.getElementById('stop').click()");
  const stopped = await ended('the stopped render');
  assert.equal(stopped.code, 130);
  assert.deepEqual(stopped.messages, ['tuneplay: slow30.rad: stopped; no WAV made',
    'exit status 130: stopped, no WAV made']);
  assert.equal(stopped.wav, false, 'no WAV');
  assert.ok(stopped.wavEnabled && !stopped.stopEnabled, 'render WAV ready again, stop not');

  // Then a whole render, byte for byte tuneplay's.
  const tune = generatedTune();
  await render(tune);
  const made = await ended('the render of a tune that loops');
  assert.equal(made.code, 0);
  const digest = await page.evaluate(
    "crypto.subtle.digest('SHA-256', kyrnTune.wav).then((d) => Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join(''))");
  const wav = path.join(scratch, 'test.wav');
  execFileSync(tool('TUNEPLAY'), ['--loops', '1', '--wav', wav, tune]);
  assert.equal(digest, crypto.createHash('sha256').update(fs.readFileSync(wav)).digest('hex'),
    "the WAV is tuneplay's");
  await closePage(browser, page);
}

// tuneplay.html's views: a held sine on channel 1 is a steady wave in scope 1, its meter lit, and
// flat lines in the other eight scopes with their meters at the floor; 1 mutes it in the sound
// heard (the scope goes on showing it), 0 unmutes; v steps the views; the pattern view, paused,
// shows libkyrnplay's text of the order entry's lines around the status line's line; the
// playlist marks the tune that plays as n, p and a click move between them.
async function testTuneplayViews(browser) {
  const sine = sineTune();
  const page = await openPage(browser, 'tuneplay.html');
  await page.waitFor('typeof Module === "object" && Module.calledRun', 20000, 'the module');
  await chooseFile(page, sine);
  // Two seconds in, the note's attack is long over and the scopes' history is full.
  await page.waitFor("kyrnTune.status.includes('0:02.') && kyrnTune.scopeDraws > 5", 20000,
    'two seconds of playing, the scopes drawn');
  await new Promise((resolve) => setTimeout(resolve, 300));
  const first = await page.evaluate(kScopeRows);
  const [one, ...others] = first;
  const lit = one.columns.filter((rows) => rows.length > 0).length;
  assert.equal(lit, one.columns.length, 'scope 1 is drawn in every column');
  const tops = one.columns.map((rows) => rows[0]);
  const bottoms = one.columns.map((rows) => rows[rows.length - 1]);
  assert.ok(Math.min(...tops) < one.height * 0.2 && Math.max(...bottoms) > one.height * 0.8,
    `scope 1 spans the height: rows ${Math.min(...tops)} to ${Math.max(...bottoms)}`);
  const crossings = tops.filter((top, x) => x > 0 && top < one.height / 2 &&
    tops[x - 1] >= one.height / 2).length;
  assert.ok(crossings >= 5 && crossings <= 12, `scope 1 shows a wave: ${crossings} periods`);
  others.forEach((scope, index) => {
    const flat = scope.columns.every((rows) => rows.length === 1 && rows[0] === scope.columns[0][0]);
    assert.ok(flat, `scope ${index + 2} is a flat line`);
  });
  // The wave stands still: the trigger finds the same phase frame after frame.
  const draws = await page.evaluate('kyrnTune.scopeDraws');
  await page.waitFor(`kyrnTune.scopeDraws > ${draws + 10}`, 5000, 'more frames of the scopes');
  const later = (await page.evaluate(kScopeRows))[0];
  let moved = 0;
  later.columns.forEach((rows, x) => {
    const before = one.columns[x];
    if (Math.abs(rows[0] - before[0]) > 1 || Math.abs(rows[rows.length - 1] - before[before.length - 1]) > 1) ++moved;
  });
  assert.ok(moved <= later.columns.length / 20, `the wave stands still: ${moved} columns moved`);
  const meters = await page.evaluate('Array.from(kyrnTune.meterLevels)');
  assert.ok(meters[0] > 0.8, `meter 1 lit: ${meters[0]}`);
  assert.deepEqual(meters.slice(1, 9), [0, 0, 0, 0, 0, 0, 0, 0], 'the other meters at the floor');
  assert.match(await page.evaluate('kyrnTune.meterNotes'), /^A-4(---){8}$/);

  // 1 mutes channel 1 in the sound heard, the views say so; 0 unmutes.
  await page.press('1', 'Digit1', '1');
  await page.waitFor('kyrnTune.muted === 1', 5000, 'channel 1 muted');
  const levels = await page.evaluate('kyrnTune.audio.levels.length');
  await page.waitFor(`kyrnTune.audio.levels.length > ${levels + 1} && kyrnTune.audio.levels[kyrnTune.audio.levels.length - 1] === 0`,
    5000, 'a second of silence once muted');
  assert.match(await page.evaluate('kyrnTune.pattern'), /\|ch 1 muted\|/);
  const muted = (await page.evaluate(kScopeRows))[0];
  assert.ok(Math.max(...muted.columns.map((rows) => rows.length)) > 10, 'scope 1 still shows the channel');
  await page.press('0', 'Digit0', '0');
  await page.waitFor('kyrnTune.muted === 0', 5000, 'all unmuted');
  await page.waitFor('kyrnTune.audio.levels[kyrnTune.audio.levels.length - 1] > 0.01', 5000,
    'the sound back');

  // v: the scopes alone, the meters, the pattern, the status alone, then all again.
  const shown = "['scopes', 'meters', 'pattern'].map((id) => !document.getElementById(id).hidden).join(' ')";
  const steps = [
    ['scopes', 'true false false'], ['meters', 'false true false'],
    ['pattern', 'false false true'], ['status', 'false false false'], ['all', 'true true true'],
  ];
  for (const [view, visible] of steps) {
    await page.press('v', 'KeyV', 'v');
    await page.waitFor(`kyrnTune.view === '${view}'`, 2000, `v: ${view}`);
    assert.equal(await page.evaluate(shown), visible, `${view}: what is shown`);
  }
  await page.press('q', 'KeyQ', 'q');
  await page.waitFor('kyrnTune.exitCode !== null', 5000, 'the end after q');

  // The pattern view at a known place: the intro's tune on its second order entry, paused; what is
  // heard catches up with the pause, so the cursor row is the status line's line.
  const intro = tool('TUNE');
  await chooseFile(page, intro);
  await page.waitFor("kyrnTune.pattern.startsWith('order entry 0  pattern')", 10000, 'the pattern view');
  await page.press('ArrowUp', 'ArrowUp');
  await page.waitFor("kyrnTune.pattern.startsWith('order entry 1  pattern')", 5000, 'the next entry');
  await new Promise((resolve) => setTimeout(resolve, 400));
  await page.press(' ', 'Space', ' ');
  await page.waitFor("kyrnTune.status.endsWith('paused')", 5000, 'the pause');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const { text, cursor, status, shownText } = await page.evaluate(`({ text: kyrnTune.pattern,
    cursor: kyrnTune.patternCursor, status: kyrnTune.status,
    shownText: document.getElementById('pattern').textContent })`);
  assert.equal(shownText, text, 'the pattern view shows its text');
  const rows = text.split('\n');
  const library = execFileSync(tool('PATTERN_LINES'), [intro, '1'], { encoding: 'utf8' })
    .split('\n').filter((line) => line !== '');
  assert.equal(library.length, 64);
  const header = rows[1];
  const channels = (header.match(/\|ch \d/g) || []).length;
  const mark = header.match(/\|\+(\d)$/);
  assert.ok(channels >= 1, `the header: ${header}`);
  assert.equal(channels + (mark ? Number(mark[1]) : 0), 9, `the header counts nine channels: ${header}`);
  const lineRows = rows.slice(2).filter((row) => row !== '');
  assert.ok(lineRows.length >= 8, `pattern rows: ${lineRows.length}`);
  for (const row of lineRows) {
    const number = Number(row.slice(0, 2));
    const expected = library[number].split('|').slice(0, channels + 1).join('|') + (mark ? `|+${mark[1]}` : '');
    assert.equal(row, expected, `line ${number}`);
  }
  const line = Number(status.match(/ line +(\d+) /)[1]);
  assert.equal(Number(rows[cursor].slice(0, 2)), line, "the cursor row is the status line's line");
  assert.equal(await page.evaluate("document.getElementById('pattern-cursor').textContent"), rows[cursor]);
  await page.press('q', 'KeyQ', 'q');
  await page.waitFor('kyrnTune.exitCode !== null', 5000, 'the end after q');

  // The playlist: n, p and a click; the one that plays marked.
  const other = slowTune('slow2', 2);
  await chooseFiles(page, [sine, other, intro]);
  const marked = "Array.from(document.querySelectorAll('#playlist li'), (item) => item.classList.contains('playing') ? '*' + item.textContent : item.textContent).join(' ')";
  const plays = async (name, list, what) => {
    await page.waitFor(`kyrnTune.playing && kyrnTune.file === '${name}' && (${marked}) === '${list}'`, 5000, what);
  };
  await plays('sine.rad', '*sine.rad slow2.rad tune.rad', 'the first marked');
  await page.press('n', 'KeyN', 'n');
  await plays('slow2.rad', 'sine.rad *slow2.rad tune.rad', 'n');
  const box = await page.evaluate("(() => { const r = document.querySelectorAll('#playlist li')[2].getBoundingClientRect(); return [r.x + 10, r.y + r.height / 2]; })()");
  await page.click(box[0], box[1]);
  await plays('tune.rad', 'sine.rad slow2.rad *tune.rad', 'a click on the third');
  await page.press('p', 'KeyP', 'p');
  await plays('slow2.rad', 'sine.rad *slow2.rad tune.rad', 'p');
  await page.press('q', 'KeyQ', 'q');
  await page.waitFor('kyrnTune.exitCode !== null', 5000, 'the end after q');
  assert.equal(await page.evaluate(marked), 'sine.rad slow2.rad tune.rad', 'none marked once ended');
  // A click once the list has ended plays it again from that file.
  const again = await page.evaluate("(() => { const r = document.querySelectorAll('#playlist li')[1].getBoundingClientRect(); return [r.x + 10, r.y + r.height / 2]; })()");
  await page.click(again[0], again[1]);
  await plays('slow2.rad', 'sine.rad *slow2.rad tune.rad', 'a click after the end');
  await closePage(browser, page);
}

const parts = {
  capture: testCapture, 'real-time': testRealTime, tuneplay: testTuneplay,
  'tuneplay-wav': testTuneplayWav, 'tuneplay-views': testTuneplayViews,
};

(async () => {
  const part = parts[process.argv[2]];
  if (!part) throw new Error(`usage: node web_test.js ${Object.keys(parts).join('|')}`);
  const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(chromium)) {
    console.log(`web ${process.argv[2]}: skipped, no ${chromium}`);
    process.exit(77);
  }
  const browser = await Browser.launch({ executable: chromium });
  try {
    await part(browser);
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`web ${process.argv[2]}: passed`);
})().catch((error) => {
  console.error(`web ${process.argv[2]}: ${error.stack || error}`);
  process.exit(1);
});
