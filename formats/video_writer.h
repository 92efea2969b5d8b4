// A video file of the emulated monitor and its music, through FFmpeg's libraries (libavformat,
// libavcodec, libswresample). The container follows the file's extension:
//   .mkv   FFV1 in 32-bit RGB at 320 x 200 times `scale` (nearest neighbour), every frame
//          exactly the picture given; FLAC at the chip's native rate, every sample as given
//   .mp4   H.264 (yuv420p, `crf`) at 1440 x 1080: the picture enlarged by whole factors with
//          nearest neighbour, then smoothly to 4:3; AAC at 48 kHz; the index at the front
//   .webm  VP9 (`crf`) at 1440 x 1080 as for .mp4; Opus at 48 kHz (when the libraries have them)
//
// Times: a picture is placed by the refresh it belongs to, counted from power-on, each lasting
// 800 x 449 dots of the 25.175 MHz clock (70.086 Hz), in a rational time base, so no frame time
// drifts. With `fps` set (a fraction, as 30000/1001), output frame j (at j / fps seconds) shows
// the last refresh that began at or before its time. The sound is the chip's native samples in
// order from the origin.
//
// The encoders write straight into the safe writer's output (formats/safe_output.h): for a file,
// its temporary beside it, named FILE.partial-XXXXXX, in which the muxer goes back to write the
// index (Matroska's cues, MP4's index moved to the front) before it is renamed into place, so
// the output is complete or untouched and no other folder is used. A FIFO, a device or standard
// output cannot be gone back over and gets the container's streaming form, as ffmpeg writes to a
// pipe: Matroska and WebM without an index, MP4 fragmented.
//
// A picture drawn at the video's own size (a canvas: `canvas_columns` x `canvas_rows`, palette
// indices with 8-bit colours) takes the monitor's place: every container is then at that size
// (.mkv FFV1 RGB, each pixel as given; .mp4 and .webm YUV 4:2:0, formats/indexed_yuv.h), one frame
// for each AddCanvas at `fps`.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/memory.h"
#include "platform/opl2/opl2_timing.h"

namespace formats {

enum class VideoContainer : uint8_t { kMatroska, kMp4, kWebm };

// Frames a second as a fraction in lowest terms; 0 / 1: one frame per refresh at 70.086 Hz.
struct FrameRate {
  uint32_t num = 0;
  uint32_t den = 1;
  bool operator==(const FrameRate&) const = default;
};

struct VideoOptions {
  int scale = 1;           // .mkv: whole-factor enlargement of 320 x 200
  int crf = 18;            // .mp4, .webm: the quality setting (lower is better; 18 looks lossless)
  FrameRate fps;           // num 0: one frame per refresh; else frames per second
  uint64_t origin = 1;     // the refresh that is time 0 of the file (1: power-on)
  int canvas_columns = 0;  // with canvas_rows (both even): a canvas instead of the monitor
  int canvas_rows = 0;
};

inline constexpr int kVideoColumns = platform::kGraphicsColumns;
inline constexpr int kVideoRows = platform::kGraphicsRows;
// The chip's rate as the audio stream's header holds it, as in audio.wav.
inline constexpr uint32_t kNativeAudioRateHz = platform::opl2::kNativeRateNearestHz;
inline constexpr int kMaxVideoScale = 16;
inline constexpr int kMaxCrf = 51;
inline constexpr int kMaxCanvasSide = 8'192;

// The container for a file name's extension, or false when it names none of ours.
bool VideoContainerFor(const std::filesystem::path& path, VideoContainer& container);

class VideoWriter {
 public:
  // Opens the output through the safe writer: a file's temporary, or a FIFO or device in place
  // (a FIFO waits here for a reader, so a caller that handles signals on a thread of its own
  // opens before it blocks them). False, with one line "PATH: REASON".
  bool OpenOutput(const std::filesystem::path& path, std::string& error);
  // Sets up the encoders (which start threads of their own) and writes the file's header.
  bool Start(const VideoOptions& options, std::string& error);
  // OpenOutput, then Start.
  bool Open(const std::filesystem::path& path, const VideoOptions& options, std::string& error);
  ~VideoWriter();
  VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Any thread, once OpenOutput has returned: ends a write that waits for a stream's reader to
  // take more (a FIFO whose reader stopped reading), and every write after it, with a failure.
  // For a run ended by a signal.
  void Abort();

  // The picture on screen from the start of retrace `refresh` (from power-on; increasing, not
  // before the origin): 320 x 200 palette indices and the DAC's 6-bit R, G, B.
  bool AddPicture(uint64_t refresh, std::span<const uint8_t> pixels,
                  const std::array<uint8_t, 768>& dac, std::string& error);
  // With a canvas: output frame `frame` (at frame / fps s; increasing), canvas_columns x
  // canvas_rows palette indices and the 8-bit R, G, B of each index.
  bool AddCanvas(uint64_t frame, std::span<const uint8_t> pixels,
                 const std::array<uint8_t, 768>& rgb, std::string& error);
  // The chip's next native samples.
  bool AddSound(std::span<const int16_t> samples, std::string& error);
  // Flushes the encoders, ends the file at `end_ns` after power-on (frames at --fps up to it)
  // and puts it in place. False, with one line.
  bool Finish(uint64_t end_ns, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace formats
