#!/usr/bin/env python3
"""play.py: renders the first seconds of a RAD 1.0 tune with libkyrnplay through ctypes alone,
and prints where the tune got to after each second.

    python3 play.py TUNE [SECONDS] [LIBRARY]

LIBRARY is the shared library to load (default: libkyrnplay.so.1, as the loader finds it)."""
import ctypes
import sys


class Position(ctypes.Structure):
    _fields_ = [("seconds", ctypes.c_double), ("order", ctypes.c_int32),
                ("pattern", ctypes.c_int32), ("line", ctypes.c_int32),
                ("speed", ctypes.c_int32), ("loops", ctypes.c_int32),
                ("fading", ctypes.c_int32), ("ended", ctypes.c_int32)]


def main(argv):
    if len(argv) < 2:
        print("usage: play.py TUNE [SECONDS] [LIBRARY]", file=sys.stderr)
        return 2
    seconds = int(argv[2]) if len(argv) > 2 else 3
    lib = ctypes.CDLL(argv[3] if len(argv) > 3 else "libkyrnplay.so.1")
    lib.kyrnplay_open_file.restype = ctypes.c_void_p
    lib.kyrnplay_open_file.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                       ctypes.POINTER(ctypes.c_int)]
    lib.kyrnplay_error_text.restype = ctypes.c_char_p
    lib.kyrnplay_description.restype = ctypes.c_char_p
    lib.kyrnplay_description.argtypes = [ctypes.c_void_p]
    lib.kyrnplay_render_s16.restype = ctypes.c_size_t
    lib.kyrnplay_render_s16.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int16),
                                        ctypes.c_size_t]
    lib.kyrnplay_get_position.argtypes = [ctypes.c_void_p, ctypes.POINTER(Position)]
    lib.kyrnplay_close.argtypes = [ctypes.c_void_p]

    rate = 48000
    error = ctypes.c_int(0)
    tune = lib.kyrnplay_open_file(argv[1].encode(), rate, 2, ctypes.byref(error))
    if not tune:
        text = lib.kyrnplay_error_text(error.value).decode()
        print(f"play.py: {argv[1]}: {text} (result {error.value})", file=sys.stderr)
        return 1
    print("description:", lib.kyrnplay_description(tune).decode().splitlines()[:1])
    buffer = (ctypes.c_int16 * (rate * 2))()
    position = Position()
    for _ in range(seconds):
        frames = lib.kyrnplay_render_s16(tune, buffer, rate)
        lib.kyrnplay_get_position(tune, ctypes.byref(position))
        peak = max(abs(buffer[i]) for i in range(0, frames * 2, 2))
        print(f"{position.seconds:6.2f} s  order {position.order:3d}  pattern {position.pattern:2d}"
              f"  line {position.line:2d}  speed {position.speed}  peak {peak}")
    lib.kyrnplay_close(tune)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
