// The C API over the playback layer: each kyrnplay_tune is one playback::Session and the stream
// of its sound at the caller's rate. No exception leaves a call: a failed allocation is a code.
#include "kyrnplay/kyrnplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/code_page_437.h"
#include "platform/opl2/opl2_chip.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/channel_state.h"
#include "playback/pattern_view.h"
#include "playback/pcm_stream.h"
#include "playback/session.h"
#include "playback/tick_rate.h"
#include "playback/tune_files.h"
#include "player/opl_tables.h"
#include "player/tune_format.h"

namespace {

constexpr uint8_t kLoudest = 64;  // MasterVolume: the tune as written

// What a kyrnplay_tune handle points to. The handle's own struct is never defined, so that the
// API's types stay opaque to an ABI check (its debug information shows none of these).
struct TuneState {
  // Kept for the tune's whole life, not just for opening: kyrnplay_duration and kyrnplay_length
  // play it again from here, so that the session being heard is left alone.
  playback::SessionTune source;
  // Must stay declared before stream, which is built on *session. Members are destroyed in reverse
  // order, so the stream goes first and never outlives what it draws from.
  std::unique_ptr<playback::Session> session;
  std::unique_ptr<playback::PcmStream> stream;
  int32_t channels = 1;
  // -1 plays for ever; 0 or more is the number of further loops after the first pass. BoundsOf
  // turns it into the session's own count.
  int32_t repeat = -1;
  bool fade = true;
  int32_t volume = kLoudest;       // the MasterVolume last set
  // Depends on the source alone, so no setter resets it, unlike length, which the repeat, fade and
  // volume setters each clear. A stored -1 is an answer too: the tune was found not to loop.
  std::optional<double> duration;  // found once
  std::optional<double> length;    // found once for the bounds and volume
  std::string description;
  // Scratch for one block of Render, on the 16-bit scale and before it is copied to each output
  // channel.
  std::vector<float> mono;
  // With the tap on, the channels' outputs of the last render (its last KYRNPLAY_TAP_FRAMES), on
  // the float render's scale.
  std::array<std::vector<float>, KYRNPLAY_CHANNELS> channel_samples;
  kyrnplay_write_fn write_callback = nullptr;
  void* write_user = nullptr;
};

// A handle is a TuneState pointer under another type, made by Handle in Open, so casting it back
// gives the real object. A null handle stays null, which is why the calls convert first and test
// afterwards.
TuneState* State(kyrnplay_tune* handle) {
  return reinterpret_cast<TuneState*>(handle);
}
const TuneState* State(const kyrnplay_tune* handle) {
  return reinterpret_cast<const TuneState*>(handle);
}
kyrnplay_tune* Handle(TuneState* tune) {
  return reinterpret_cast<kyrnplay_tune*>(tune);
}

// "MAJOR.MINOR.PATCH" from the header's numbers.
#define KYRNPLAY_TEXT_OF(number) #number
// The extra step makes the preprocessor expand the argument before # turns it into text. With
// KYRNPLAY_TEXT_OF alone the result would be the macro's name, "KYRNPLAY_VERSION_MAJOR", and not
// "1".
#define KYRNPLAY_TEXT(number) KYRNPLAY_TEXT_OF(number)
#define KYRNPLAY_VERSION_TEXT           \
  KYRNPLAY_TEXT(KYRNPLAY_VERSION_MAJOR) \
  "." KYRNPLAY_TEXT(KYRNPLAY_VERSION_MINOR) "." KYRNPLAY_TEXT(KYRNPLAY_VERSION_PATCH)

constexpr float kFullScale = 32'768.0f;  // a 16-bit sample's, 1 in the float render
// One bit for each channel: (1 << 9) - 1 = 511, the largest mask that kyrnplay_set_muted_channels
// takes.
constexpr int32_t kAllChannels = (1 << KYRNPLAY_CHANNELS) - 1;
// A channel number from the caller goes unchanged to the session, the stream and the mute mask, so
// the two counts have to agree.
static_assert(KYRNPLAY_CHANNELS == platform::opl2::kChannelCount,
              "the API's channels are the chip's, one by one");
static_assert(KYRNPLAY_CHIP_RATE == playback::kSpanRateHz,
              "the header's chip rate is the whole number nearest the chip's clock / 72");
constexpr char kMemoryName[] = "tune";
static_assert(KYRNPLAY_PROBE_SIZE == player::kVersionOffset + 1, "the signature and the version");

void SetError(int* error, int code) {
  if (error) *error = code;
}

// Both open calls run this before Open, which casts the rate to unsigned: a negative rate has to
// be refused here or it would become a huge one. 0 passes as the chip's own rate. With both values
// wrong, the rate is the one reported.
int CheckFormat(int32_t sample_rate, int32_t channels) {
  if (sample_rate != 0 && (sample_rate < KYRNPLAY_MIN_RATE || sample_rate > KYRNPLAY_MAX_RATE)) {
    return KYRNPLAY_ERROR_RATE;
  }
  if (channels != 1 && channels != 2) return KYRNPLAY_ERROR_CHANNELS;
  return KYRNPLAY_OK;
}

playback::SessionBounds BoundsOf(const TuneState& tune) {
  playback::SessionBounds bounds;
  // The session counts the loop that ends the first pass, the API only those after it: repeat 0
  // gives 1, repeat 2 gives 3. The cast comes before the addition, so the largest int32_t does not
  // overflow. With repeat -1 the field keeps its default.
  if (tune.repeat >= 0) bounds.loops = static_cast<uint32_t>(tune.repeat) + 1;
  bounds.fade = tune.fade;
  return bounds;
}

// The description, from the tune as the player holds it.
std::string DescriptionOf(const player::Player& player) {
  const std::span<const uint8_t> tune = player.Replay().TuneBase;
  const player::TuneLayout layout = player::WalkTune(tune);
  // The size test also protects the subtraction below, which leaves out the last byte: with a size
  // of 0 it would wrap to an enormous length.
  if (layout.description == player::kNone || layout.description_size == 0) return "";
  return formats::ScreenTextFromCp437(
      tune.subspan(layout.description, layout.description_size - 1));
}

// Builds the whole state under a unique_ptr, so every early return and every exception frees what
// was made so far. The order matters: the source is moved in before the session is made from it,
// and the stream and the description need a session whose start succeeded. The caller must have
// passed the format through CheckFormat.
kyrnplay_tune* Open(playback::SessionTune source, int32_t sample_rate, int32_t channels,
                    int* error) {
  try {
    auto tune = std::make_unique<TuneState>();
    tune->source = std::move(source);
    tune->channels = channels;
    tune->session = std::make_unique<playback::Session>(tune->source, BoundsOf(*tune));
    // The player's result goes out unchanged, as the header's positive codes are the same numbers.
    if (const player::PlayResult result = tune->session->Result(); result != player::kTunePlays) {
      SetError(error, result);
      return nullptr;
    }
    tune->stream =
        std::make_unique<playback::PcmStream>(*tune->session, static_cast<uint32_t>(sample_rate));
    tune->description = DescriptionOf(tune->session->Player());
    SetError(error, KYRNPLAY_OK);
    // Ownership passes to the caller here, and kyrnplay_close takes it back.
    return Handle(tune.release());
  } catch (const std::exception&) {
    SetError(error, KYRNPLAY_ERROR_MEMORY);
    return nullptr;
  }
}

// clear() keeps each vector's memory, so render after render with the tap on can refill them
// without allocating again.
void ForgetChannelSamples(TuneState& tune) {
  for (std::vector<float>& channel : tune.channel_samples) channel.clear();
}

// With the tap on: the chip channels' outputs of the block of a render that starts at frame
// `first` of it and is `made` frames long, those among the render's last KYRNPLAY_TAP_FRAMES.
void KeepChannelSamples(TuneState& tune, size_t frames, size_t first, size_t made) {
  const size_t kept_from = frames > KYRNPLAY_TAP_FRAMES ? frames - KYRNPLAY_TAP_FRAMES : 0;
  // How much of this block lies before the part to keep. For a full render of 70,000 frames
  // kept_from is 4,464: the block at 0 skips all its 4,096 values, the block at 4,096 skips 368
  // and keeps 3,728, and later blocks skip none, which leaves 65,536 in all.
  const size_t skip = kept_from > first ? std::min(made, kept_from - first) : 0;
  for (int ch = 0; ch < KYRNPLAY_CHANNELS; ++ch) {
    const std::span<const float> block = tune.stream->ChannelSamples(ch).subspan(skip);
    std::vector<float>& to = tune.channel_samples[ch];
    for (const float sample : block) to.push_back(sample / kFullScale);
  }
}

template <typename Sample, typename Convert>
size_t Render(TuneState* tune, Sample* out, size_t frames, Convert convert) {
  // The null handle of both public render calls is caught here. Asking for 0 frames also returns
  // here, before the tapped samples of the previous render are dropped.
  if (!tune || !out || frames == 0) return 0;
  try {
    size_t done = 0;
    constexpr size_t kBlock = 4'096;
    const bool tap = tune->session->ChannelTap();
    // Cleared once for each render and then added to block by block, so what is held never mixes
    // two renders.
    if (tap) ForgetChannelSamples(*tune);
    // At most 4,096 floats however long the render is; longer ones go through the same buffer in
    // turns.
    tune->mono.resize(std::min(frames, kBlock));
    while (done < frames) {
      const size_t want = std::min(frames - done, kBlock);
      const size_t made = tune->stream->Render(std::span(tune->mono).first(want));
      for (size_t i = 0; i < made; ++i) {
        const Sample sample = convert(tune->mono[i]);
        // The mono sample is repeated for each output channel. In stereo, with done = 4,096 and i
        // = 1, it lands at 8,194 and 8,195.
        for (int32_t c = 0; c < tune->channels; ++c) out[(done + i) * tune->channels + c] = sample;
      }
      if (tap) KeepChannelSamples(*tune, frames, done, made);
      done += made;
      // A short block means that the playing has ended, so no more is asked for and the count
      // tells the caller how far it got.
      if (made < want) break;
    }
    return done;
  } catch (const std::exception&) {
    return 0;
  }
}

// A call that may allocate or start a thread: the code of a failure instead of an exception.
template <typename Call>
int Guarded(Call call) {
  try {
    return call();
  } catch (const std::exception&) {
    return KYRNPLAY_ERROR_MEMORY;
  }
}

}  // namespace

extern "C" {

kyrnplay_tune* kyrnplay_open_memory(const void* data, size_t size, int32_t sample_rate,
                                    int32_t channels, int* error) {
  // Null data with size 0 is let through as an empty tune, and opening it gives the reason in the
  // player's own code.
  if (!data && size != 0) {
    SetError(error, KYRNPLAY_ERROR_ARGUMENT);
    return nullptr;
  }
  if (const int format = CheckFormat(sample_rate, channels); format != KYRNPLAY_OK) {
    SetError(error, format);
    return nullptr;
  }
  try {
    const auto* begin = static_cast<const uint8_t*>(data);
    // The copy is shared and const, and the tune's source holds on to it, so the sessions made
    // later for the duration and the length can read it after the caller's buffer is gone.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(begin, begin + size);
    return Open({std::make_shared<playback::MemoryTuneFile>(kMemoryName, std::move(bytes)),
                 {kMemoryName, 0, 0},
                 true},
                sample_rate, channels, error);
  } catch (const std::exception&) {
    SetError(error, KYRNPLAY_ERROR_MEMORY);
    return nullptr;
  }
}

kyrnplay_tune* kyrnplay_open_file(const char* path, int32_t sample_rate, int32_t channels,
                                  int* error) {
  if (!path) {
    SetError(error, KYRNPLAY_ERROR_ARGUMENT);
    return nullptr;
  }
  if (const int format = CheckFormat(sample_rate, channels); format != KYRNPLAY_OK) {
    SetError(error, format);
    return nullptr;
  }
  // Open catches its own exceptions, but its argument is built before it is entered, so those
  // allocations need this try.
  try {
    return Open({std::make_shared<playback::StreamFiles>(), {path, 0, 0}, true}, sample_rate,
                channels, error);
  } catch (const std::exception&) {
    SetError(error, KYRNPLAY_ERROR_MEMORY);
    return nullptr;
  }
}

void kyrnplay_close(kyrnplay_tune* tune) {
  // Deleting a null pointer does nothing, so no test is needed.
  delete State(tune);
}

const char* kyrnplay_error_text(int error) {
  switch (error) {
    case KYRNPLAY_OK:
      return "success";
    case KYRNPLAY_NO_CHIP:
      return "no OPL2 chip";
    // A bare number, as the header's codes go from 1 to 3 without a name for 2.
    case 2:
      return "player not installed";
    case KYRNPLAY_NOT_A_TUNE:
      return "not a RAD tune";
    case KYRNPLAY_WRONG_VERSION:
      return "wrong version (not a RAD 1.0 tune)";
    case KYRNPLAY_CANNOT_OPEN:
      return "the file cannot be opened";
    case KYRNPLAY_BAD_RANGE:
      return "bad byte range or file error (an empty file)";
    case KYRNPLAY_NOT_ENOUGH_MEMORY:
      return "not enough memory on the emulated PC";
    case KYRNPLAY_ERROR_ARGUMENT:
      return "bad argument";
    case KYRNPLAY_ERROR_RATE:
      return "sample rate out of range (0, or 8000 to 192000)";
    case KYRNPLAY_ERROR_CHANNELS:
      return "channels out of range (1 or 2)";
    case KYRNPLAY_ERROR_NOT_FOUND:
      return "the order entry does not play";
    case KYRNPLAY_ERROR_MEMORY:
      return "out of memory (or no thread could be started)";
    default:
      return "unknown error";
  }
}

int kyrnplay_probe(const void* data, size_t size) {
  if (!data) return size == 0 ? KYRNPLAY_NOT_A_TUNE : KYRNPLAY_ERROR_ARGUMENT;
  if (size < KYRNPLAY_PROBE_SIZE) return KYRNPLAY_NOT_A_TUNE;
  // Exactly the 17 bytes of the probe, even when more are given, so the answer is the same for a
  // file's start and for the whole file. The size test above makes the span valid.
  const std::span start(static_cast<const uint8_t*>(data), KYRNPLAY_PROBE_SIZE);
  switch (player::WalkTune(start).status) {
    case player::WalkStatus::kNotRadTune:
      return KYRNPLAY_NOT_A_TUNE;
    case player::WalkStatus::kWrongVersion:
      return KYRNPLAY_WRONG_VERSION;
    case player::WalkStatus::kOk:
    case player::WalkStatus::kCutShort:  // the flags and the rest lie past the probe's bytes
      break;
  }
  return KYRNPLAY_OK;
}

const char* kyrnplay_version(void) {
  return KYRNPLAY_VERSION_TEXT;
}

int32_t kyrnplay_version_number(void) {
  // 1.1.0 gives 10,100. Versions compare in the right order as long as minor and patch stay below
  // 100.
  return KYRNPLAY_VERSION_MAJOR * 10000 + KYRNPLAY_VERSION_MINOR * 100 + KYRNPLAY_VERSION_PATCH;
}

size_t kyrnplay_render_s16(kyrnplay_tune* handle, int16_t* out, size_t frames) {
  TuneState* tune = State(handle);
  return Render(tune, out, frames, playback::ToSample16);
}

size_t kyrnplay_render_float(kyrnplay_tune* handle, float* out, size_t frames) {
  TuneState* tune = State(handle);
  // A sample of -16,384 becomes -0.5. One beyond full scale is held at the limit: 40,000 would be
  // 1.22 and becomes 1.
  return Render(tune, out, frames,
                [](float sample) { return std::clamp(sample / 32'768.0f, -1.0f, 1.0f); });
}

int kyrnplay_set_repeat(kyrnplay_tune* handle, int32_t count) {
  TuneState* tune = State(handle);
  if (!tune || count < -1) return KYRNPLAY_ERROR_ARGUMENT;
  // Stored before BoundsOf reads it. The length found for the old count no longer holds; the
  // duration does, being that of a single pass.
  tune->repeat = count;
  tune->length.reset();
  tune->session->SetBounds(BoundsOf(*tune));
  return KYRNPLAY_OK;
}

int32_t kyrnplay_repeat(const kyrnplay_tune* handle) {
  const TuneState* tune = State(handle);
  return tune ? tune->repeat : 0;
}

int kyrnplay_set_fade(kyrnplay_tune* handle, int fade) {
  TuneState* tune = State(handle);
  if (!tune) return KYRNPLAY_ERROR_ARGUMENT;
  tune->fade = fade != 0;
  tune->length.reset();
  tune->session->SetBounds(BoundsOf(*tune));
  return KYRNPLAY_OK;
}

double kyrnplay_duration(kyrnplay_tune* handle) {
  TuneState* tune = State(handle);
  if (!tune) return -1;
  try {
    // The -1 of a tune that does not loop is stored as well, so the long search for it is made
    // once. After an exception nothing is stored and the next call tries again.
    if (!tune->duration) tune->duration = playback::PassSeconds(tune->source).value_or(-1);
    return *tune->duration;
  } catch (const std::exception&) {
    return -1;
  }
}

double kyrnplay_length(kyrnplay_tune* handle) {
  TuneState* tune = State(handle);
  // A tune without a repeat count has to be turned away before PlayToEnd, as nothing would bound
  // its playing.
  if (!tune || tune->repeat < 0) return -1;
  try {
    if (!tune->length) {
      playback::Session probe(tune->source, BoundsOf(*tune));
      // The volume last set, not the session's present one, which a running fade may already have
      // lowered. The cast to double below comes before the division, so the fraction of a second
      // is kept.
      probe.SetVolume(static_cast<uint8_t>(tune->volume));
      tune->length = static_cast<double>(probe.PlayToEnd()) / platform::kNsPerSecond;
    }
    return *tune->length;
  } catch (const std::exception&) {
    return -1;
  }
}

int kyrnplay_seek_seconds(kyrnplay_tune* handle, double seconds) {
  TuneState* tune = State(handle);
  // Written as !(seconds >= 0) so that NaN, for which every comparison is false, is refused along
  // with negative values. Infinity needs the second test.
  if (!tune || !(seconds >= 0) || !std::isfinite(seconds)) return KYRNPLAY_ERROR_ARGUMENT;
  return Guarded([&] {
    // At most a day from the start: a seek further than any bounded playing reaches.
    tune->session->SeekSample(tune->stream->SampleAtSeconds(std::min(seconds, 86'400.0)));
    // The session is moved first and the stream restarted from its new place. The tapped samples
    // belong to the sound before the seek and go too.
    tune->stream->Restart();
    ForgetChannelSamples(*tune);
    return KYRNPLAY_OK;
  });
}

int kyrnplay_seek_order(kyrnplay_tune* handle, int32_t order) {
  TuneState* tune = State(handle);
  // The upper limit matters because of the cast to 16 bits: 65,536 would turn into entry 0 and
  // seek there.
  if (!tune || order < 0 || order > 0xFFFF) return KYRNPLAY_ERROR_ARGUMENT;
  return Guarded([&] {
    // Returns before the stream is restarted, so after a failed seek the rendering goes on where
    // it was and the tapped samples stay.
    if (!tune->session->SeekOrder(static_cast<uint16_t>(order))) return KYRNPLAY_ERROR_NOT_FOUND;
    tune->stream->Restart();
    ForgetChannelSamples(*tune);
    return KYRNPLAY_OK;
  });
}

int kyrnplay_get_position(kyrnplay_tune* handle, kyrnplay_position* position) {
  TuneState* tune = State(handle);
  if (!tune || !position) return KYRNPLAY_ERROR_ARGUMENT;
  const playback::SessionPosition here = tune->session->Position();
  position->seconds = tune->stream->SecondsOut();  // the sound rendered, not what is read ahead
  position->order = here.order_pos;
  position->pattern = here.pattern;
  position->line = here.line;
  position->speed = here.speed;
  position->loops = static_cast<int32_t>(here.loops);
  position->fading = here.fading;
  position->ended = here.ended;
  return KYRNPLAY_OK;
}

int kyrnplay_set_paused(kyrnplay_tune* handle, int paused) {
  TuneState* tune = State(handle);
  if (!tune) return KYRNPLAY_ERROR_ARGUMENT;
  return Guarded([&] {
    tune->session->SetPaused(paused != 0);
    return KYRNPLAY_OK;
  });
}

int kyrnplay_paused(const kyrnplay_tune* handle) {
  const TuneState* tune = State(handle);
  return tune && tune->session->Paused() ? 1 : 0;
}

int kyrnplay_set_volume(kyrnplay_tune* handle, int32_t volume) {
  TuneState* tune = State(handle);
  if (!tune || volume < 0 || volume > kLoudest) return KYRNPLAY_ERROR_ARGUMENT;
  return Guarded([&] {
    // The session comes first: if it throws, the stored volume and the length found for it still
    // belong together.
    tune->session->SetVolume(static_cast<uint8_t>(volume));
    tune->volume = volume;
    tune->length.reset();
    return KYRNPLAY_OK;
  });
}

int32_t kyrnplay_volume(const kyrnplay_tune* handle) {
  const TuneState* tune = State(handle);
  // The session's live value, so during the fade at the end it can be lower than the volume last
  // set.
  return tune ? tune->session->Volume() : 0;
}

const char* kyrnplay_description(kyrnplay_tune* handle) {
  TuneState* tune = State(handle);
  return tune ? tune->description.c_str() : "";
}

int kyrnplay_get_layout(kyrnplay_tune* handle, kyrnplay_layout* layout) {
  TuneState* tune = State(handle);
  if (!tune || !layout) return KYRNPLAY_ERROR_ARGUMENT;
  const player::Player& player = tune->session->Player();
  const std::span<const uint8_t> bytes = player.Replay().TuneBase;
  const player::TuneLayout walk = player::WalkTune(bytes);
  layout->orders = walk.order_count;
  layout->instruments = static_cast<int32_t>(
      std::count_if(walk.instrument_table.begin(), walk.instrument_table.end(),
                    [](player::TunePos record) { return record != player::kNone; }));
  layout->patterns = 0;
  for (int i = 0; i < player::kPatternCount; ++i) {
    // Each pattern has two bytes in the table, so pattern 3 is at offset 6 and 7. Both bytes 0
    // mean a pattern that is not stored, and entries past the end of the tune's bytes are not
    // counted.
    const size_t entry = size_t{walk.pattern_table} + 2 * static_cast<size_t>(i);
    if (entry + 1 < bytes.size() && (bytes[entry] | bytes[entry + 1]) != 0) ++layout->patterns;
  }
  layout->timer_hz = playback::TickRateOfDivisor(player.Timer().TimerDivisor);
  layout->speed = walk.speed;
  return KYRNPLAY_OK;
}

int kyrnplay_get_channel(kyrnplay_tune* handle, int32_t channel, kyrnplay_channel* state) {
  TuneState* tune = State(handle);
  if (!tune || !state || channel < 0 || channel >= KYRNPLAY_CHANNELS) {
    return KYRNPLAY_ERROR_ARGUMENT;
  }
  const playback::ChannelState read = playback::ReadChannel(tune->session->Player(), channel);
  state->key_on = read.key_on ? 1 : 0;
  state->note = read.note;
  state->octave = read.octave;
  state->fnum = read.fnum;
  state->volume = read.volume;
  return KYRNPLAY_OK;
}

int kyrnplay_pattern_line(kyrnplay_tune* handle, int32_t order, int32_t line, char* text,
                          size_t size) {
  const TuneState* tune = State(handle);
  // A size of 0 is refused because there would be no room for the closing 0, and size - 1 below
  // would wrap.
  if (!tune || !text || size == 0 || order < 0 || order > 0xFFFF || line < 0 || line > 63) {
    return KYRNPLAY_ERROR_ARGUMENT;
  }
  return Guarded([&] {
    const std::optional<std::vector<playback::LineEntry>> entries =
        playback::PatternLine(tune->session->Player().Replay().TuneBase,
                              static_cast<uint16_t>(order), static_cast<uint8_t>(line));
    if (!entries) return KYRNPLAY_ERROR_ARGUMENT;
    const std::string shown = playback::PatternLineText(*entries);
    // Cuts the text to fit: a size of 11 takes the 10 characters of the first column and the
    // closing 0. A whole line is 9 x 10 characters and 8 separators, 98, so 99 with the 0.
    const size_t length = std::min(shown.size(), size - 1);
    std::copy_n(shown.begin(), length, text);
    text[length] = '\0';
    return KYRNPLAY_OK;
  });
}

int kyrnplay_set_write_callback(kyrnplay_tune* handle, kyrnplay_write_fn callback, void* user) {
  TuneState* tune = State(handle);
  if (!tune) return KYRNPLAY_ERROR_ARGUMENT;
  tune->write_callback = callback;
  tune->write_user = user;
  if (!callback) {
    tune->session->OnChipWrite(nullptr);
  } else {
    // The callback and its user pointer are captured by value, so replacing them takes another
    // call of this function. The lambda also puts user first, where the C signature has it.
    tune->session->OnChipWrite([callback, user](uint8_t reg, uint8_t value, uint64_t sample) {
      callback(user, reg, value, sample);
    });
  }
  return KYRNPLAY_OK;
}

int kyrnplay_set_channel_tap(kyrnplay_tune* handle, int enabled) {
  TuneState* tune = State(handle);
  if (!tune) return KYRNPLAY_ERROR_ARGUMENT;
  tune->session->SetChannelTap(enabled != 0);
  // Assigning empty vectors gives their memory back, which the clear() of ForgetChannelSamples
  // would not.
  if (!enabled) tune->channel_samples = {};  // nothing held while it is off
  return KYRNPLAY_OK;
}

int kyrnplay_channel_tap(const kyrnplay_tune* handle) {
  const TuneState* tune = State(handle);
  return tune && tune->session->ChannelTap() ? 1 : 0;
}

size_t kyrnplay_channel_samples(kyrnplay_tune* handle, int32_t channel, float* out, size_t frames) {
  const TuneState* tune = State(handle);
  if (!tune || !out || channel < 0 || channel >= KYRNPLAY_CHANNELS) return 0;
  const std::vector<float>& held = tune->channel_samples[channel];
  // With the tap off or after a seek the vector is empty, so the count is 0 and nothing is copied.
  const size_t count = std::min(frames, held.size());
  std::copy_n(held.begin(), count, out);
  return count;
}

double kyrnplay_channel_level(const kyrnplay_tune* handle, int32_t channel) {
  const TuneState* tune = State(handle);
  if (!tune || channel < 0 || channel >= KYRNPLAY_CHANNELS || !tune->session->ChannelTap()) {
    return -1;
  }
  // Starting from 0 makes an empty vector read as silence, apart from the -1 that means no tap.
  // The magnitude counts: samples of 0.1 and -0.125 give 0.125.
  float peak = 0;
  for (const float sample : tune->channel_samples[channel]) peak = std::max(peak, std::abs(sample));
  return peak;
}

int kyrnplay_set_channel_mute(kyrnplay_tune* handle, int32_t channel, int muted) {
  TuneState* tune = State(handle);
  if (!tune || channel < 0 || channel >= KYRNPLAY_CHANNELS) return KYRNPLAY_ERROR_ARGUMENT;
  const uint16_t bit = static_cast<uint16_t>(1u << channel);
  const uint16_t mask = tune->session->MutedChannels();
  // Changes one bit and leaves the other channels as they were. For channel 3 the bit is 8: muting
  // it with mask 1 gives 9, and unmuting it again gives 1.
  tune->session->SetMutedChannels(muted ? mask | bit : mask & ~bit);
  return KYRNPLAY_OK;
}

int kyrnplay_set_muted_channels(kyrnplay_tune* handle, int32_t mask) {
  TuneState* tune = State(handle);
  // Larger masks are refused before the cast to 16 bits, where 65,536 would become 0 and unmute
  // every channel.
  if (!tune || mask < 0 || mask > kAllChannels) return KYRNPLAY_ERROR_ARGUMENT;
  tune->session->SetMutedChannels(static_cast<uint16_t>(mask));
  return KYRNPLAY_OK;
}

int32_t kyrnplay_muted_channels(const kyrnplay_tune* handle) {
  const TuneState* tune = State(handle);
  return tune ? tune->session->MutedChannels() : 0;
}

}  // extern "C"
