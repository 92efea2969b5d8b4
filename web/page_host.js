// The pages' own small host for the module (kyrn.js): the picture on a canvas, the chip's sound
// through an AudioWorklet, the keys, and the module's standard error as lines on the page.
// Loaded before kyrn.js, which takes `Module` from here.
'use strict';

// The worklet's code, handed to the AudioWorklet as a blob (a page opened from disk may not
// load a worklet from a file). It plays the samples the page sends, in order: it starts once a
// cushion is queued, keeps the queue short by dropping the oldest when the page runs ahead, and
// after running dry waits for a cushion again. For the tests it reports the level of the music
// it played, as an RMS per second from the first sound on. For the views it reports how far into
// the page's stream it has got (the samples played or dropped), with its clock and whether it
// plays, every kReportQuanta of its blocks.
function chipWorkletMain() {
  const kCushion = 6000;    // samples queued before playing starts (about 120 ms)
  const kMostQueued = 25000;  // about half a second
  const kReportQuanta = 8;  // about 21 ms of 128-sample blocks
  class ChipPlayer extends AudioWorkletProcessor {
    constructor() {
      super();
      this.chunks = [];
      this.head = 0;  // samples of chunks[0] already played
      this.queued = 0;
      this.playing = false;
      this.sinceSound = -1;  // samples played since the first that was not silent
      this.sum = 0;
      this.passed = 0;  // samples of the page's stream played or dropped
      this.quanta = 0;
      this.perSecond = Math.round(sampleRate);
      this.port.onmessage = (event) => {
        this.chunks.push(event.data);
        this.queued += event.data.length;
        while (this.chunks.length > 1 &&
               this.queued - (this.chunks[0].length - this.head) > kMostQueued) {
          this.queued -= this.chunks[0].length - this.head;
          this.passed += this.chunks[0].length - this.head;
          this.chunks.shift();
          this.head = 0;
        }
      };
    }
    measure(value) {
      if (this.sinceSound < 0) {
        if (value === 0) return;
        this.sinceSound = 0;
      }
      this.sum += value * value;
      if (++this.sinceSound % this.perSecond === 0) {
        this.port.postMessage({ level: Math.sqrt(this.sum / this.perSecond) });
        this.sum = 0;
      }
    }
    process(inputs, outputs) {
      const out = outputs[0][0];
      if (!this.playing && this.queued >= kCushion) this.playing = true;
      let done = 0;
      while (this.playing && done < out.length && this.chunks.length > 0) {
        const chunk = this.chunks[0];
        const count = Math.min(out.length - done, chunk.length - this.head);
        for (let i = 0; i < count; ++i) {
          const value = chunk[this.head + i];
          out[done + i] = value;
          this.measure(value);
        }
        done += count;
        this.head += count;
        this.queued -= count;
        if (this.head === chunk.length) {
          this.chunks.shift();
          this.head = 0;
        }
      }
      if (done < out.length) this.playing = false;
      out.fill(0, done);
      this.passed += done;
      if (++this.quanta % kReportQuanta === 0) {
        this.port.postMessage({ passed: this.passed, time: currentTime, playing: this.playing });
      }
      return true;
    }
  }
  registerProcessor('kyrn-chip', ChipPlayer);
}

class ChipAudio {
  // `atChipRate`: the AudioContext at the chip's native rate; unset, at the device's own.
  constructor(atChipRate) {
    this.atChipRate = atChipRate;
    this.context = null;
    this.node = null;
    this.levels = [];  // the worklet's RMS per second of music played
    this.sent = 0;     // samples handed to the worklet
    this.report = null;  // the worklet's last word on how far it has got
  }

  // How far into the samples sent the sound heard now is: what the worklet has played, on by the
  // time since it said so while it plays, less the device's latency after it. Without sound, all
  // of it.
  heardSamples() {
    if (!this.node || !this.report) return this.node ? 0 : this.sent;
    const rate = this.context.sampleRate;
    let heard = this.report.passed;
    if (this.report.playing) {
      heard += Math.max(0, this.context.currentTime - this.report.time) * rate;
    }
    heard -= (this.context.outputLatency || this.context.baseLatency || 0) * rate;
    return Math.max(0, Math.min(heard, this.sent));
  }

  // From a user's gesture (browsers start sound only then), once the module is ready.
  async start() {
    if (this.context) return this.context.resume();
    // The intro's runs at the chip's native rate, from the module, so the worklet plays the
    // chip's own samples and the browser resamples them for the device; tuneplay's runs at the
    // device's own rate, as the command line's audio device does, and the module resamples.
    const options = { latencyHint: 'playback' };
    if (this.atChipRate) options.sampleRate = Module._kyrn_chip_rate_hz();
    this.context = new AudioContext(options);
    const source = `(${chipWorkletMain.toString()})();`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    await this.context.audioWorklet.addModule(url);
    URL.revokeObjectURL(url);
    this.node = new AudioWorkletNode(this.context, 'kyrn-chip',
      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
    this.node.port.onmessage = (event) => {
      if (event.data.level !== undefined) this.levels.push(event.data.level);
      else this.report = event.data;
    };
    this.node.connect(this.context.destination);
  }

  // Samples from the module (a view of its memory: copied here) at the context's rate: 16-bit
  // ones, or floats at full scale 1.0.
  play(samples) {
    this.sent += samples.length;
    if (!this.node) return;
    const floats = new Float32Array(samples.length);
    const scale = samples instanceof Float32Array ? 1 : 1 / 32768;
    for (let i = 0; i < samples.length; ++i) floats[i] = samples[i] * scale;
    this.node.port.postMessage(floats, [floats.buffer]);
  }
}

// The module calls `handlers` (draw, sound, status, output: its standard output and error, a
// line at a time; ready: it has loaded; and the pages' own). The intro's page never calls into
// the module while the intro waits there: it posts its keys as lines ("key CODE SHIFT CTRL ALT"),
// which the module takes as its next slice begins (web/page_input.h). Returns the post function.
// tuneplay's page calls in directly: none of its calls waits.
function KyrnModule(handlers) {
  const queue = [];
  window.Module = {
    kyrnHost: {
      ...handlers,
      // Whole lines that fit in `size` bytes; the rest waits for the next slice.
      takeInput(size) {
        let text = '';
        while (queue.length > 0 && text.length + queue[0].length + 1 <= size) {
          text += queue.shift() + '\n';
        }
        return text;
      },
    },
    print: (line) => handlers.output(line),
    printErr: (line) => handlers.output(line),
    onAbort: (what) => handlers.output(`the module stopped: ${what}`),
    onRuntimeInitialized: () => handlers.ready(),
  };
  const post = (line) => queue.push(line);
  return post;
}

// A DOM key as the module takes it.
function KeyLine(event) {
  const flag = (held) => (held ? 1 : 0);
  return `key ${event.code || 'Unidentified'} ${flag(event.shiftKey)} ${flag(event.ctrlKey)} ` +
    `${flag(event.altKey)}`;
}

// Keys that stay the browser's own as well: reload, its fullscreen, its tools, its shortcuts.
function BrowserKeepsKey(event) {
  const breakKey = event.ctrlKey && (event.code === 'Pause' || event.code === 'Cancel');
  return event.metaKey || (event.ctrlKey && !breakKey) || /^F(5|11|12)$/.test(event.code);
}
