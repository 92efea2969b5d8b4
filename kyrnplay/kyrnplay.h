/* kyrnplay.h: play RAD 1.0 tunes exactly, as the KyRN '96 intro's music player plays them.
 *
 * libkyrnplay runs the player on an emulated PC with a virtual clock and renders the OPL2 chip
 * (a YM3812 model) on demand: one opaque kyrnplay_tune per tune, PCM at the caller's rate.
 *
 *   int error;
 *   kyrnplay_tune *tune = kyrnplay_open_file("tune.rad", 48000, 2, &error);
 *   if (!tune) { fprintf(stderr, "%s\n", kyrnplay_error_text(error)); return 1; }
 *   kyrnplay_set_repeat(tune, 0);            // one pass of the order list, then the end
 *   int16_t pcm[2 * 1024];
 *   size_t frames;
 *   while ((frames = kyrnplay_render_s16(tune, pcm, 1024)) > 0) write_out(pcm, frames);
 *   kyrnplay_close(tune);
 *
 * C99. No global state: any number of tunes may be open at once, on any threads, but one tune
 * is used by one thread at a time (calls on one tune are not locked against each other). Every
 * call is safe with a null tune: it does nothing and returns 0, or KYRNPLAY_ERROR_ARGUMENT.
 *
 * Sound: the chip is mono; with 2 channels both sides are equal, interleaved (left, right).
 * At the chip's own rate (sample_rate 0: 3,579,545 / 72 = 49,715.9 Hz, 49,716 in a WAV header)
 * the samples are exactly those of `tuneplay --wav` for the same span. Other rates are made by a
 * Kaiser-windowed sinc resampler designed for the two rates (64 taps to 48,000 Hz, 112 to 44,100):
 * flat to 20 kHz, and what would alias or image into that band further down than 16 bits hold.
 *
 * Time: every position, seek and length counts the sound rendered, from the tune's start, in the
 * timeline of its frames: frames over the rate, at the chip's own rate KYRNPLAY_CHIP_RATE frames
 * a second (as a WAV of them plays). A tune is played from its start (the player's start-up
 * before it is not heard) until its repeat count and fade end it, or for ever. */
#ifndef KYRNPLAY_H
#define KYRNPLAY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KYRNPLAY_API __attribute__((visibility("default")))
#else
#define KYRNPLAY_API
#endif

/* The version of this header; kyrnplay_version() gives the library's. The minor version counts
 * the calls added (1.1: the channels' tap and mutes), the major one moves with the SONAME. */
#define KYRNPLAY_VERSION_MAJOR 1
#define KYRNPLAY_VERSION_MINOR 1
#define KYRNPLAY_VERSION_PATCH 0

/* The chip's own rate, for sample_rate 0, rounded as a WAV header holds it. */
#define KYRNPLAY_CHIP_RATE 49716
#define KYRNPLAY_MIN_RATE 8000
#define KYRNPLAY_MAX_RATE 192000
/* The player's 9 channels (one per OPL2 melodic channel). */
#define KYRNPLAY_CHANNELS 9

/* Result codes. 0 is success. 1 to 7 are the player's own results of starting a tune, the same
 * numbers that tuneplay prints as "(result N)"; negative codes are the library's. */
enum {
  KYRNPLAY_OK = 0,
  KYRNPLAY_NO_CHIP = 1,           /* no OPL2 chip answered */
  KYRNPLAY_NOT_A_TUNE = 3,        /* not a RAD tune, or cut short */
  KYRNPLAY_WRONG_VERSION = 4,     /* a RAD tune, but not version 1.0 */
  KYRNPLAY_CANNOT_OPEN = 5,       /* the file cannot be opened */
  KYRNPLAY_BAD_RANGE = 6,         /* an empty file, or a read error */
  KYRNPLAY_NOT_ENOUGH_MEMORY = 7, /* the emulated PC's heap cannot hold the tune */
  KYRNPLAY_ERROR_ARGUMENT = -1,   /* a null pointer or a value out of its range */
  KYRNPLAY_ERROR_RATE = -2,       /* sample_rate neither 0 nor 8,000 to 192,000 */
  KYRNPLAY_ERROR_CHANNELS = -3,   /* channels neither 1 nor 2 */
  KYRNPLAY_ERROR_NOT_FOUND = -4,  /* the order entry does not play within a pass */
  KYRNPLAY_ERROR_MEMORY = -5      /* the library could not allocate, or start its thread */
};

typedef struct kyrnplay_tune kyrnplay_tune;

/* --- Opening and closing */

/* Opens the tune in `data` (`size` bytes, copied: the caller may free them on return) to be
 * rendered at `sample_rate` Hz (8,000 to 192,000, or 0 for the chip's own rate) in `channels`
 * channels (1 or 2). Returns the tune, or NULL with *error (when error is not NULL) set to the
 * reason: a player's result (3 not a tune, 4 wrong version, 6 empty, 7 not enough memory) or a
 * library code. A tune longer than 65,528 bytes is read up to there, as the player reads one. */
KYRNPLAY_API kyrnplay_tune* kyrnplay_open_memory(const void* data, size_t size, int32_t sample_rate,
                                                 int32_t channels, int* error);

/* The same for the file at `path` (its bytes from the start), which the player reads as
 * PlayTuneFile does: 5 when it cannot be opened (missing, a folder, not readable). */
KYRNPLAY_API kyrnplay_tune* kyrnplay_open_file(const char* path, int32_t sample_rate,
                                               int32_t channels, int* error);

/* Ends the tune's emulated PC and frees everything. NULL is ignored. */
KYRNPLAY_API void kyrnplay_close(kyrnplay_tune* tune);

/* A short English text for a result code ("not a RAD tune"); never NULL, static. */
KYRNPLAY_API const char* kyrnplay_error_text(int error);

/* The bytes of a file's start that kyrnplay_probe looks at: the signature and the version. */
#define KYRNPLAY_PROBE_SIZE 17

/* Whether `data` (`size` bytes from a file's start) begins as a RAD 1.0 tune, by what the player
 * checks first: the signature and the version byte. Returns 0 when both are right,
 * KYRNPLAY_WRONG_VERSION for a RAD tune of another version, KYRNPLAY_NOT_A_TUNE for anything else
 * and for fewer than KYRNPLAY_PROBE_SIZE bytes (KYRNPLAY_ERROR_ARGUMENT for NULL data with a size).
 * A start that passes may still be cut short or damaged further on: kyrnplay_open_memory tells.
 * No PC is started, so a type finder may ask it of any file. */
KYRNPLAY_API int kyrnplay_probe(const void* data, size_t size);

/* The library's version, "1.1.0", and as a number, major * 10000 + minor * 100 + patch. */
KYRNPLAY_API const char* kyrnplay_version(void);
KYRNPLAY_API int32_t kyrnplay_version_number(void);

/* --- Rendering */

/* Renders the next `frames` frames (frames x channels samples) into `out`. Returns the frames
 * written: all of them, fewer only at the end of the playing, 0 after it (and for a null tune or
 * out). */
KYRNPLAY_API size_t kyrnplay_render_s16(kyrnplay_tune* tune, int16_t* out, size_t frames);
/* The same as floats from -1 to 1 (the 16-bit samples over 32,768 at the chip's rate). */
KYRNPLAY_API size_t kyrnplay_render_float(kyrnplay_tune* tune, float* out, size_t frames);

/* --- How long it plays */

/* -1 (the default): for ever. 0: until the order list first loops (it moves on to the same or an
 * earlier entry, past the last or by a jump marker back). N: N more loops after that. Takes
 * effect from the next render; a count already passed ends the playing there. Returns 0, or
 * KYRNPLAY_ERROR_ARGUMENT for a count below -1. */
KYRNPLAY_API int kyrnplay_set_repeat(kyrnplay_tune* tune, int32_t count);
KYRNPLAY_API int32_t kyrnplay_repeat(const kyrnplay_tune* tune);

/* Whether the end of the repeats fades out over 2 s (the player's own fade of its master volume,
 * as `tuneplay --loops` ends) instead of stopping at the loop. On by default. Returns 0. */
KYRNPLAY_API int kyrnplay_set_fade(kyrnplay_tune* tune, int fade);

/* The length of one pass of the order list in seconds, from the start to the loop: the player's
 * ticks at the machine's timer rate, played on a PC of its own without rendering (fast, and the
 * tune's state is not touched). -1 when the tune does not loop within a day of playing. */
KYRNPLAY_API double kyrnplay_duration(kyrnplay_tune* tune);

/* The length of the whole playing as the repeat count, the fade and the volume last set bound it,
 * in seconds from the tune's start: what the renders give from the start to their end (a playing
 * with a repeat count ends after a day at the latest). Played on a PC of its own without
 * rendering, as kyrnplay_duration is; found once for each repeat count, fade and volume. -1 for
 * a tune that plays for ever (repeat -1). */
KYRNPLAY_API double kyrnplay_length(kyrnplay_tune* tune);

/* --- Seeking: exact, the same state and chip writes as playing that far */

/* To `seconds` from the tune's start (0 or more; past the end: the end). Back is the tune's PC
 * started again and played forward. Returns 0, or KYRNPLAY_ERROR_ARGUMENT. */
KYRNPLAY_API int kyrnplay_seek_seconds(kyrnplay_tune* tune, double seconds);
/* To where order entry `order` first plays from the start (its first line). Returns 0, or
 * KYRNPLAY_ERROR_NOT_FOUND (nothing moved) when it does not play within a pass. */
KYRNPLAY_API int kyrnplay_seek_order(kyrnplay_tune* tune, int32_t order);

/* --- Where it is */

typedef struct kyrnplay_position {
  double seconds;  /* of sound rendered since the tune's start */
  int32_t order;   /* the order entry of the line last played */
  int32_t pattern; /* that entry's pattern */
  int32_t line;    /* the line last played, 0 to 63 */
  int32_t speed;   /* ticks a line */
  int32_t loops;   /* loops of the order list so far */
  int32_t fading;  /* 1 while the fade at the end runs */
  int32_t ended;   /* 1 once the playing has ended: renders give 0 frames */
} kyrnplay_position;

/* Fills *position. Returns 0, or KYRNPLAY_ERROR_ARGUMENT. */
KYRNPLAY_API int kyrnplay_get_position(kyrnplay_tune* tune, kyrnplay_position* position);

/* --- Pause and volume */

/* The player's pause: no ticks play, the notes sounding go on sounding (render on for silence
 * to come). Returns 0. */
KYRNPLAY_API int kyrnplay_set_paused(kyrnplay_tune* tune, int paused);
KYRNPLAY_API int kyrnplay_paused(const kyrnplay_tune* tune);
/* The player's master volume, 0 to 64 (64, the default, is the tune as written); the fade at the
 * end moves it. Returns 0, or KYRNPLAY_ERROR_ARGUMENT out of range. */
KYRNPLAY_API int kyrnplay_set_volume(kyrnplay_tune* tune, int32_t volume);
KYRNPLAY_API int32_t kyrnplay_volume(const kyrnplay_tune* tune);

/* --- The tune */

/* The tune's description as UTF-8 (from the PC's code page 437), "" when it has none. Valid until
 * the tune is closed. */
KYRNPLAY_API const char* kyrnplay_description(kyrnplay_tune* tune);

typedef struct kyrnplay_layout {
  int32_t orders;      /* entries of the order list, jump markers included */
  int32_t patterns;    /* patterns stored */
  int32_t instruments; /* instruments defined */
  double timer_hz;     /* the player's tick rate: 50.0055 (the PIT's divisor 23,861) or 18.2065 */
  int32_t speed;       /* the initial speed, ticks a line */
} kyrnplay_layout;

/* Fills *layout. Returns 0, or KYRNPLAY_ERROR_ARGUMENT. */
KYRNPLAY_API int kyrnplay_get_layout(kyrnplay_tune* tune, kyrnplay_layout* layout);

typedef struct kyrnplay_channel {
  int32_t key_on; /* 1 while the channel's key is on */
  int32_t note;   /* the semitone nearest the F-number, 1 (C#) to 12 (C), 0 before any */
  int32_t octave; /* the block, 0 to 7, last written */
  int32_t fnum;   /* the F-number, 0 to 1023, last written */
  int32_t volume; /* the carrier's volume, 0 to 63 (master volume and fade included) */
} kyrnplay_channel;

/* Fills *state for channel 0 to 8, as the player last wrote it to the chip. Returns 0, or
 * KYRNPLAY_ERROR_ARGUMENT. */
KYRNPLAY_API int kyrnplay_get_channel(kyrnplay_tune* tune, int32_t channel,
                                      kyrnplay_channel* state);

/* A pattern line as text, for pattern views: the entries of line `line` (0 to 63) of the pattern
 * that order entry `order` names, as stored, in 9 columns (channels 0 to 8) of 10 characters
 * separated by '|': note and octave ("C#4", "===" key off, "---" none), instrument ("01",
 * "--"), effect and parameter in hex ("A05", "---"); "C#4 01 A05|--- -- ---|...". A jump
 * marker's entry or a pattern not stored is all empty. `text` gets at most `size` bytes, the
 * closing 0 included (KYRNPLAY_LINE_TEXT_SIZE hold it whole). Returns 0, or
 * KYRNPLAY_ERROR_ARGUMENT for an order entry outside the order list, a line outside 0 to 63, or
 * no room. */
#define KYRNPLAY_LINE_TEXT_SIZE 99
KYRNPLAY_API int kyrnplay_pattern_line(kyrnplay_tune* tune, int32_t order, int32_t line, char* text,
                                       size_t size);

/* --- The chip's channels one by one: meters, scopes and mute
 *
 * The chip sums its nine channels' outputs and passes the sum through its DAC, which clamps it
 * to 16 bits and rounds it to a 10-bit mantissa (below 512 of 32,768 in magnitude exact, each
 * doubling above that drops one more low bit). The tap gives each channel's output before that
 * sum, on the scale of kyrnplay_render_float (16-bit values over 32,768), one value a frame (the
 * chip is mono), at the tune's rate; at the chip's rate the DAC of their sum is the mix exactly,
 * at other rates each channel goes through a resampler of its own in step with the mix's, so
 * their sum is the mix but for the DAC's rounding (at most 63 / 32,768 before the filter). In the
 * chip's rhythm mode channel 6 is the bass drum, 7 the hi-hat and snare, 8 the tom-tom and
 * cymbal. A channel muted is still tapped: the tap shows what it plays, the mix leaves it out. */

/* Switches the tap on (enabled non-zero) or off, from the next render. Off, the default, the
 * render does none of its work and holds nothing: its cost is nil. On, each render also keeps
 * the channels' outputs of the frames it wrote (of a render longer than KYRNPLAY_TAP_FRAMES,
 * the last KYRNPLAY_TAP_FRAMES), until the next render or seek. On, a render costs more: the chip
 * keeps nine sums apart, and at other rates than the chip's each channel also passes the
 * resampler's filter (the bench's render rows give the figures). Returns 0, or
 * KYRNPLAY_ERROR_ARGUMENT. */
#define KYRNPLAY_TAP_FRAMES 65536
KYRNPLAY_API int kyrnplay_set_channel_tap(kyrnplay_tune* tune, int enabled);
/* 1 while the tap is on, else 0. */
KYRNPLAY_API int kyrnplay_channel_tap(const kyrnplay_tune* tune);

/* Copies channel `channel`'s (0 to 8) outputs of the frames the last render wrote into `out`, up
 * to `frames` of them, floats on the scale of kyrnplay_render_float: value i is that channel's
 * part of frame i of the render (of a render longer than KYRNPLAY_TAP_FRAMES, of frame i of its
 * last KYRNPLAY_TAP_FRAMES). Returns the values copied: the frames held, at most `frames`; 0
 * while the tap is off, after a seek, for a null tune or out, or a channel outside 0 to 8.
 * For a scope: render a block, then draw each channel's samples of it. */
KYRNPLAY_API size_t kyrnplay_channel_samples(kyrnplay_tune* tune, int32_t channel, float* out,
                                             size_t frames);

/* Channel `channel`'s (0 to 8) output level for a meter: the peak magnitude of its outputs in
 * the last render, 0 to 1 on the scale of kyrnplay_render_float (20 x log10 of it is dB of full
 * scale). Nine channels share the 16 bits, so one is quieter than the mix: a melodic channel's
 * carrier at full level peaks at 4,084 / 32,768, 0.125 (-18 dB); both operators at full level
 * with connection 1, and rhythm mode's channels 7 and 8, at up to twice that. A meter that
 * reads less often than it renders keeps the highest level it read, with a decay. Returns -1
 * while the tap is off, for a null tune or a channel outside 0 to 8; 0 after a seek. */
KYRNPLAY_API double kyrnplay_channel_level(const kyrnplay_tune* tune, int32_t channel);

/* Mutes (muted non-zero) or unmutes channel `channel` (0 to 8) in the sound rendered, from the
 * next render (at a rate other than the chip's, the resampler still holds under 1 ms of the
 * sound before it). Only the sound changes: the player, the chip's state, its writes (the write
 * callback's stream, a VGM made from it), the position and the tap are those of the tune played
 * without; unmuting brings the channel back where it would be. The mutes hold across seeks. With
 * none muted the sound is bit for bit the tune's. Returns 0, or KYRNPLAY_ERROR_ARGUMENT. */
KYRNPLAY_API int kyrnplay_set_channel_mute(kyrnplay_tune* tune, int32_t channel, int muted);
/* All nine at once: bit k of `mask` mutes channel k (0 unmutes every channel). Returns 0, or
 * KYRNPLAY_ERROR_ARGUMENT for a mask outside 0 to 511. */
KYRNPLAY_API int kyrnplay_set_muted_channels(kyrnplay_tune* tune, int32_t mask);
/* The channels muted, bit k for channel k; 0 for a null tune. */
KYRNPLAY_API int32_t kyrnplay_muted_channels(const kyrnplay_tune* tune);

/* --- The chip's writes */

/* Called for each register write the chip gets, in order, with the sample (at the chip's rate,
 * from the tune's start; 0 for the start-up's writes) it lands before: a VGM writer or a real
 * OPL2 board follows the tune with them. The writes come as the render reaches them, on the
 * thread that renders; a seek back gives the start-up's writes again. NULL stops them. */
typedef void (*kyrnplay_write_fn)(void* user, uint8_t reg, uint8_t value, uint64_t sample);
KYRNPLAY_API int kyrnplay_set_write_callback(kyrnplay_tune* tune, kyrnplay_write_fn callback,
                                             void* user);

#ifdef __cplusplus
}
#endif

#endif /* KYRNPLAY_H */
