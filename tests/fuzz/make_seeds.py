#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus, tests/fuzz/corpus/<target>/: our own tiny inputs, built
byte by byte here (tunes, VGM files, scores, command lines), and the inputs of open findings,
tests/fuzz/findings/<target>/. Run it again after changing it."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def entry(channel, octave=0, note=0, instrument=0, effect=0, parameter=0, last=False):
    out = [channel | (0x80 if last else 0),
           ((instrument >> 4) << 7) | (octave << 4) | note,
           ((instrument & 0x0F) << 4) | effect]
    if effect:
        out.append(parameter)
    return out


def line(number, entries, last=False):
    out = [number | (0x80 if last else 0)]
    for i, e in enumerate(entries):
        out += entry(*e, last=(i == len(entries) - 1))
    return out


def tune(flags, instruments, orders, patterns, description=None):
    """patterns: {number: [line bytes, ...]}; the last line of each is marked."""
    out = list(b"RAD by KyRN seed") + [0x10, flags | (0x80 if description is not None else 0)]
    if description is not None:
        out += list(description.encode()) + [0]
    for number, record in instruments:
        out += [number] + record
    out += [0, len(orders)] + orders
    table = len(out)
    out += [0] * 64
    for number, lines in sorted(patterns.items()):
        data = [b for l in lines for b in l]
        last_line_at = sum(len(l) for l in lines[:-1])
        data[last_line_at] |= 0x80
        offset = len(out)
        out[table + 2 * number] = offset & 0xFF
        out[table + 2 * number + 1] = offset >> 8
        out += data
    return bytes(out)


PIANO = [0x01, 0x01, 0x10, 0x20, 0xF2, 0xF3, 0x54, 0x44, 0x0E, 0x00, 0x01]
BASS = [0x21, 0x31, 0x05, 0x18, 0xD4, 0xE5, 0x37, 0x26, 0x0A, 0x02, 0x00]

TUNES = {
    # 50 Hz, Speed 3, notes, a pattern break and a loop back by jump marker.
    "breaks_and_jumps.rad": tune(0x03, [(1, PIANO), (2, BASS)], [0, 1, 0x80], {
        0: [line(0, [(0, 4, 1, 1), (1, 2, 5, 2)]), line(4, [(0, 4, 8, 0, 0xA, 3)]),
            line(8, [(2, 3, 12, 1, 0xD, 2)])],
        1: [line(2, [(0, 5, 3, 1, 0x1, 4)]), line(6, [(0, 0, 0, 0, 0x3, 6), (0, 5, 9, 0, 0x3, 0)]),
            line(10, [(8, 4, 15, 2)])]}),
    # Slow timer, a description, Speed 0 then set-speed, tone slide and volume effects.
    "slow_speed_effects.rad": tune(0x40, [(31, BASS)], [1, 0], {
        1: [line(0, [(3, 4, 4, 31, 0xF, 2)]), line(1, [(3, 4, 9, 0, 0x3, 10)]),
            line(3, [(3, 0, 0, 0, 0x5, 55), (4, 6, 6, 31, 0xC, 70)])]},
        description="seed"),
    # No instruments, order count 0.
    "empty.rad": tune(0x01, [], [], {}),
    # Out-of-range order entries, a marker chain, channel 12, note 13.
    "limits.rad": tune(0x02, [(3, PIANO)], [0x85, 0x82, 0x81, 40, 0], {
        0: [line(0, [(12, 4, 1, 3), (5, 4, 13, 3), (6, 7, 12, 3, 0x2, 200)]),
            line(63, [(7, 1, 1, 3, 0xD, 99)])]}),
}


def vgm(commands, version=0x151, clock=3579545):
    header = bytearray(0x80)
    struct.pack_into("<I", header, 0x00, 0x206D6756)
    struct.pack_into("<I", header, 0x08, version)
    struct.pack_into("<I", header, 0x34, 0x80 - 0x34)
    struct.pack_into("<I", header, 0x50, clock)
    data = bytes(header) + bytes(commands)
    struct.pack_into("<I", header, 0x04, len(data) - 4)
    return bytes(header) + bytes(commands)


VGMS = {
    "writes_and_waits.vgm": vgm([0x5A, 0x20, 0x01, 0x61, 0x10, 0x00, 0x5A, 0xB0, 0x31, 0x62, 0x63,
                                 0x75, 0x5A, 0xA0, 0x6B, 0x66]),
    "other_chips.vgm": vgm([0x50, 0x00, 0xAA, 0x20, 0x01, 0x67, 0x66, 0x00, 0x02, 0x00, 0x00, 0x00,
                            0xAB, 0xCD, 0x81, 0x5A, 0x01, 0x20, 0x66]),
    "no_end.vgm": vgm([0x5A, 0x20, 0x01]),
}

SCORES = {
    "tiny.score": (
        "; a seed score\n"
        "text \"seed\"\n"
        "speed 3\n"
        "timer slow\n"
        "instrument 1 beep\n"
        "  carrier   mult 1 level 0 attack 15 decay 2 sustain 2 release 5 hold\n"
        "  modulator mult 1 level 30 attack 15 decay 2 sustain 2 release 5\n"
        "  feedback 1 fm\n"),
}

COMMAND_LINES = {
    "tuneplay_ticks": b"--ticks\x0010\x00--offset\x0024698\x00tune.rad",
    "tuneplay_seconds": b"--seconds\x002.5\x00--log-writes\x00-\x00--no-chip\x00x",
    "capture_key": b"--key-at=12\x00--heap\x00100000\x00out",
    "help": b"--help",
    "intro_window": b"--scale\x004\x00--square-pixels\x00--mute",
    # Found by the fuzzer: an empty first FILE (tuneplay "" tune.rad) once failed the target's
    # own check, written for one FILE; and --version, which needs no FILE or OUTDIR.
    "empty_file_name": b"\x00tune.rad",
    "version": b"--version",
}


# What the fuzz targets found and the code still does, kept out of the seed corpus (run-fuzz
# would stop on them) until it is fixed; then they move into COMMAND_LINES and the others.
FINDINGS = {}


def play_tune_file_seed(offset, size, control, contents):
    return struct.pack("<iiB", offset, size, control) + contents


def write(target, name, data, kind="corpus"):
    folder = os.path.join(HERE, kind, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


for name, data in TUNES.items():
    write("fuzz_play_tune", name, data)
image = b"\x90" * 100
write("fuzz_play_tune_file", "whole_file", play_tune_file_seed(0, 0, 0x00, TUNES["breaks_and_jumps.rad"]))
write("fuzz_play_tune_file", "behind_an_image",
      play_tune_file_seed(100, 0, 0xE0, image + TUNES["slow_speed_effects.rad"]))
write("fuzz_play_tune_file", "short_read", play_tune_file_seed(0, 0, 0x05, TUNES["empty.rad"]))
write("fuzz_play_tune_file", "near_range", play_tune_file_seed(7, 30, 0x18, TUNES["limits.rad"]))
for name, data in VGMS.items():
    write("fuzz_vgm_reader", name, data)
for name, data in SCORES.items():
    write("fuzz_tunec_score", name, data)
with open(os.path.join(HERE, "..", "..", "assets", "tune", "tune.score"), "rb") as score:
    write("fuzz_tunec_score", "intro_tune.score", score.read())
# The intro's own tune: real instruments, effects and patterns, the tune the player exists for.
with open(os.path.join(HERE, "..", "..", "assets", "tune.rad"), "rb") as rad:
    intro_tune = rad.read()
    write("fuzz_play_tune", "intro_tune.rad", intro_tune)
# libkyrnplay: the control bytes (rate, channels, repeat, fade; frames; seek) before a tune.
write("fuzz_kyrnplay", "intro_tune_48k_stereo", bytes([0x06, 0x10, 0x40]) + intro_tune)
write("fuzz_kyrnplay", "jumps_native_once_faded", bytes([0x28, 0x40, 0x20]) + TUNES["breaks_and_jumps.rad"])
for name, data in COMMAND_LINES.items():
    write("fuzz_command_lines", name, data)
for (target, name), data in FINDINGS.items():
    write(target, name, data, kind="findings")
