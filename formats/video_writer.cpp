#include "formats/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/indexed_yuv.h"
#include "formats/printable_text.h"
#include "formats/safe_output.h"
#include "formats/video_picture_scaler.h"
#include "platform/emu_time.h"
#include "platform/vga_dac.h"
#include "platform/vga_timing.h"

namespace formats {
namespace {

// One refresh: the machine's dots per frame over its dot clock, in lowest terms.
constexpr uint64_t kRefreshDots = platform::VgaTiming::kDotsPerFrame;
constexpr uint64_t kDotClockHz = platform::VgaTiming::kDotClockHz;
constexpr uint64_t kRefreshGcd = std::gcd(kRefreshDots, kDotClockHz);
constexpr AVRational kRefreshPeriod = {int(kRefreshDots / kRefreshGcd),
                                       int(kDotClockHz / kRefreshGcd)};
constexpr int kSharedRateHz = 48'000;  // AAC and Opus
constexpr int kSharedColumns = 1'440;  // 4:3 at 1080 lines
constexpr int kSharedRows = 1'080;
constexpr int kIoBufferBytes = 1 << 16;

// Products of frame numbers, rates and dot counts, exact past 64 bits.
using Wide = unsigned __int128;

// av_strerror writes a generic message for a code it does not know, so the text is usable whatever
// its result.
std::string AvReason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's free functions take the address of a pointer and null it; here that is the deleter's
// own copy.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// The muxer's output: the safe writer's file descriptor, written and, when it is a regular file,
// sought in by the muxer itself. The first failed write's errno is kept, as the reason given.
// A stream (a FIFO, a device) is written without blocking, waiting in poll() for room or for
// Abort, so that a reader that stops reading never holds the program beyond a signal.
struct FileSink {
  int fd = -1;
  int first_error = 0;
  int abort_read = -1;  // a stream's: readable once Abort was called
  int abort_write = -1;
};

int WriteToFile(void* opaque, uint8_t* data, int size) {
  FileSink& sink = *static_cast<FileSink*>(opaque);
  for (int done = 0; done < size;) {
    const ssize_t n = ::write(sink.fd, data + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && sink.abort_read >= 0) {
      pollfd waits[2] = {{sink.fd, POLLOUT, 0}, {sink.abort_read, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
        errno = EIO;
      } else if ((waits[1].revents & POLLIN) == 0) {
        continue;  // room, or the reader gone (the write then says so)
      } else {
        errno = ECANCELED;
      }
    }
    if (n <= 0) {
      if (sink.first_error == 0) sink.first_error = n < 0 ? errno : EIO;
      return AVERROR(sink.first_error);
    }
    done += int(n);
  }
  return size;
}

int64_t FileSize(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<FileSink*>(opaque)->fd;
  if (whence == AVSEEK_SIZE) return FileSize(fd);
  const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

// A second look at the same file, for the muxer's pass over what it wrote (MP4's index moved to
// the front): the file opened again for reading through /proc (the safe writer's descriptor is
// for writing only), at a position of its own. The muxer takes a failed read for the end of the
// file, so the first failure is kept here and fails the file.
struct FileReader {
  int fd = -1;
  int64_t position = 0;
  int first_error = 0;
};

int ReadFromFile(void* opaque, uint8_t* data, int size) {
  FileReader& reader = *static_cast<FileReader*>(opaque);
  for (;;) {
    const ssize_t n = ::pread(reader.fd, data, size_t(size), off_t(reader.position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (reader.first_error == 0) reader.first_error = errno;
      return AVERROR(errno);
    }
    if (n == 0) return AVERROR_EOF;
    reader.position += n;
    return int(n);
  }
}

int64_t SeekReader(void* opaque, int64_t offset, int whence) {
  FileReader& reader = *static_cast<FileReader*>(opaque);
  const int64_t size = FileSize(reader.fd);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += reader.position;
      break;
    case SEEK_END:
      if (size < 0) return size;
      offset += size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  reader.position = offset;
  return offset;
}

// A palette's 8-bit R, G, B as FFV1's 0RGB words.
std::array<uint32_t, 256> PackedColours(const std::array<uint8_t, 768>& rgb) {
  std::array<uint32_t, 256> colour;
  for (size_t i = 0; i < colour.size(); ++i) {
    colour[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return colour;
}

void FreeIo(AVIOContext*& io) {
  if (io == nullptr) return;
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace

// Chooses by extension alone, in any case: "A.MKV" is Matroska. A name that is just ".mkv" has no
// extension and is refused. On false, container keeps its old value.
bool VideoContainerFor(const std::filesystem::path& path, VideoContainer& container) {
  std::string ext = path.extension().string();
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mkv") {
    container = VideoContainer::kMatroska;
  } else if (ext == ".mp4") {
    container = VideoContainer::kMp4;
  } else if (ext == ".webm") {
    container = VideoContainer::kWebm;
  } else {
    return false;
  }
  return true;
}

struct VideoWriter::State {
  ~State() {
    if (format != nullptr) avformat_free_context(format);
    FreeIo(io);
    if (reader.fd >= 0) ::close(reader.fd);
    for (int fd : {sink.abort_read, sink.abort_write}) {
      if (fd >= 0) ::close(fd);
    }
    if (resampler != nullptr) swr_free(&resampler);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    // `out`, not committed, removes its temporary.
  }

  bool Fail(const std::string& reason, std::string& error) const {
    error = shown + ": " + reason;
    return false;
  }
  // A failed write to the output is given as the operating system's reason ("No space left on
  // device"), whichever FFmpeg call met it.
  bool Fail(const std::string& what, int code, std::string& error) const {
    if (sink.first_error != 0)
      return Fail(std::generic_category().message(sink.first_error), error);
    return Fail(what + ": " + AvReason(code), error);
  }
  // The reason in the safe writer's "PATH: REASON", whose PATH is the name as given.
  std::string Reason(const std::string& line) const {
    return line.rfind(named + ": ", 0) == 0 ? line.substr(named.size() + 2) : line;
  }
  // The muxer's second look at the output (io_open), the only file it ever asks for.
  static int OpenReader(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                        AVDictionary** options);
  static void CloseReader(AVFormatContext* format, AVIOContext* pb);

  bool OpenVideo(std::string& error);
  bool OpenAudio(std::string& error);
  bool AddStream(AVCodecContext* codec, AVStream*& stream, std::string& error);
  bool EncodeVideo(int64_t pts, std::string& error);
  bool SendAudio(bool flush, std::string& error);
  bool Drain(AVCodecContext* codec, AVStream* stream, std::string& error);
  void Paint(std::span<const uint8_t> pixels, const std::array<uint8_t, 768>& dac);

  std::string named;  // the output path as given, as the safe writer names it
  std::string shown;  // the same, with its control characters escaped
  VideoContainer container = VideoContainer::kMatroska;
  VideoOptions options;
  SafeOutput out;
  FileSink sink;
  bool seekable = false;  // a regular file, as a temporary always is
  AVIOContext* io = nullptr;
  FileReader reader;
  AVFormatContext* format = nullptr;
  CodecContext video;
  CodecContext audio;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  Frame picture;  // what the encoder is given
  Frame sound;
  Packet packet;
  std::unique_ptr<VideoPictureScaler> scaler;  // .mp4, .webm: the picture to 1440 x 1080 YUV
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;  // encoder-format samples not yet a whole frame
  int64_t audio_pts = 0;        // samples sent to the audio encoder
  int prescale_x = 1;           // .mkv: the whole factors
  int prescale_y = 1;
  std::vector<uint32_t> rgb;     // .mkv: the picture in 0RGB, enlarged by the whole factors
  std::vector<uint8_t> indices;  // .mp4, .webm: the picture as given, for the scaler
  std::array<uint8_t, 768> colours8 = {};  // and its palette in 8-bit R, G, B
  bool canvas = false;                     // a picture at the video's own size (AddCanvas)
  bool have_picture = false;
  int64_t next_output = 0;  // --fps: the next output frame to emit
  uint64_t last_refresh = 0;
  bool failed = false;
};

// Defined here, where State is a complete type, as destroying the object behind state_ requires.
VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(const std::filesystem::path& path, const VideoOptions& options,
                       std::string& error) {
  return OpenOutput(path, error) && Start(options, error);
}

bool VideoWriter::OpenOutput(const std::filesystem::path& path, std::string& error) {
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.shown = path == "-" ? "standard output" : Printable(path.string());
  if (!VideoContainerFor(path, s.container)) {
    return s.Fail("unknown kind of video (the name must end in .mkv, .mp4 or .webm)", error);
  }
  s.named = path == "-" ? "standard output" : path.string();
  if (!s.out.Open(path, error)) return s.Fail(s.Reason(error), error);
  s.sink.fd = s.out.fd();
  struct stat info {};
  s.seekable = ::fstat(s.sink.fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!s.seekable) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::fcntl(s.sink.fd, F_SETFL, ::fcntl(s.sink.fd, F_GETFL) | O_NONBLOCK) != 0) {
      const int reason = errno;
      for (int fd : ends) {
        if (fd >= 0) ::close(fd);
      }
      return s.Fail(std::generic_category().message(reason), error);
    }
    s.sink.abort_read = ends[0];
    s.sink.abort_write = ends[1];
  }
  return true;
}

void VideoWriter::Abort() {
  if (state_ && state_->sink.abort_write >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(state_->sink.abort_write, "", 1);
  }
}

bool VideoWriter::Start(const VideoOptions& options, std::string& error) {
  State& s = *state_;
  s.options = options;
  if (options.scale < 1 || options.scale > kMaxVideoScale) return s.Fail("bad scale", error);
  if (options.crf < 0 || options.crf > kMaxCrf) return s.Fail("bad quality setting", error);
  s.canvas = options.canvas_columns != 0 || options.canvas_rows != 0;
  if (s.canvas &&
      (options.canvas_columns <= 0 || options.canvas_rows <= 0 || options.canvas_columns % 2 != 0 ||
       options.canvas_rows % 2 != 0 || options.canvas_columns > kMaxCanvasSide ||
       options.canvas_rows > kMaxCanvasSide || options.fps.num == 0)) {
    return s.Fail("bad picture size or frame rate", error);
  }
  if (options.fps.den == 0 || options.fps.num > uint32_t(INT32_MAX) ||
      options.fps.den > uint32_t(INT32_MAX)) {
    return s.Fail("bad frame rate", error);
  }
  av_log_set_level(AV_LOG_ERROR);  // the encoders' chatter (x264's statistics) stays off stderr

  const char* format_name = s.container == VideoContainer::kMatroska ? "matroska"
                            : s.container == VideoContainer::kMp4    ? "mp4"
                                                                     : "webm";
  int code = avformat_alloc_output_context2(&s.format, nullptr, format_name, s.shown.c_str());
  if (code < 0) return s.Fail("no muxer", code, error);
  // The muxer writes into the safe writer's file itself: no copy, no other file.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return s.Fail("out of memory", error);
  s.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &s.sink, nullptr, WriteToFile,
                            s.seekable ? SeekInFile : nullptr);
  if (s.io == nullptr) {
    av_free(buffer);
    return s.Fail("out of memory", error);
  }
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->opaque = &s;
  s.format->io_open = State::OpenReader;
  s.format->io_close = State::CloseReader;
  s.packet.reset(av_packet_alloc());
  if (!s.packet) return s.Fail("out of memory", error);
  if (!s.OpenVideo(error) || !s.OpenAudio(error)) return false;
  AVDictionary* muxer_options = nullptr;
  if (s.container == VideoContainer::kMp4) {
    // The index at the front needs a pass over the finished file; a stream gets fragments, each
    // with its own index, as a player of a live MP4 expects.
    av_dict_set(&muxer_options, "movflags",
                s.seekable ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof", 0);
  }
  code = avformat_write_header(s.format, &muxer_options);
  av_dict_free(&muxer_options);
  if (code < 0) return s.Fail("header", code, error);
  return true;
}

int VideoWriter::State::OpenReader(AVFormatContext* format, AVIOContext** pb, const char*,
                                   int flags, AVDictionary**) {
  State& s = *static_cast<State*>(format->opaque);
  if ((flags & AVIO_FLAG_WRITE) != 0 || !s.seekable) return AVERROR(EPERM);
  if (s.reader.fd >= 0) return AVERROR(EBUSY);  // one at a time, as the muxer asks
  const std::string again = "/proc/self/fd/" + std::to_string(s.sink.fd);
  const int fd = ::open(again.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat written {};
  struct stat opened {};
  if (fd < 0 || ::fstat(s.sink.fd, &written) != 0 || ::fstat(fd, &opened) != 0 ||
      written.st_dev != opened.st_dev || written.st_ino != opened.st_ino) {
    s.reader.first_error = fd < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    return AVERROR(s.reader.first_error);
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (buffer != nullptr) {
    *pb =
        avio_alloc_context(buffer, kIoBufferBytes, 0, &s.reader, ReadFromFile, nullptr, SeekReader);
  }
  if (buffer == nullptr || *pb == nullptr) {
    av_free(buffer);
    ::close(fd);
    return AVERROR(ENOMEM);
  }
  s.reader.fd = fd;
  s.reader.position = 0;
  return 0;
}

void VideoWriter::State::CloseReader(AVFormatContext* format, AVIOContext* pb) {
  State& s = *static_cast<State*>(format->opaque);
  FreeIo(pb);
  if (s.reader.fd >= 0) ::close(s.reader.fd);
  s.reader.fd = -1;
}

// Needs an opened codec: opening settles the parameters and any global header that are copied to
// the stream here.
bool VideoWriter::State::AddStream(AVCodecContext* codec, AVStream*& stream, std::string& error) {
  stream = avformat_new_stream(format, nullptr);
  if (stream == nullptr) return Fail("out of memory", error);
  const int code = avcodec_parameters_from_context(stream->codecpar, codec);
  if (code < 0) return Fail("stream", code, error);
  stream->time_base = codec->time_base;
  return true;
}

bool VideoWriter::State::OpenVideo(std::string& error) {
  const bool archive = container == VideoContainer::kMatroska;
  const char* name = archive                             ? "ffv1"
                     : container == VideoContainer::kMp4 ? "libx264"
                                                         : "libvpx-vp9";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return Fail(std::string("FFmpeg has no ") + name + " encoder", error);
  video.reset(avcodec_alloc_context3(codec));
  if (!video) return Fail("out of memory", error);
  AVCodecContext& c = *video;
  const bool fixed_rate = options.fps.num > 0;
  const AVRational frame_time =
      fixed_rate ? AVRational{int(options.fps.den), int(options.fps.num)} : kRefreshPeriod;
  c.time_base = frame_time;
  c.framerate = av_inv_q(frame_time);
  c.sample_aspect_ratio = {1, 1};
  // One per core up to 8: more makes the encoders no faster here and only holds more frames in
  // memory.
  c.thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  AVDictionary* settings = nullptr;
  if (canvas) {
    c.width = options.canvas_columns;
    c.height = options.canvas_rows;
  }
  if (archive) {
    if (!canvas) {
      c.width = kVideoColumns * options.scale;
      c.height = kVideoRows * options.scale;
      prescale_x = prescale_y = options.scale;
    }
    c.pix_fmt = AV_PIX_FMT_0RGB32;
    av_dict_set(&settings, "level", "3", 0);
    av_dict_set(&settings, "slicecrc", "1", 0);
    // A canvas's 1080 lines in 16 slices, two for each of the encoder's threads: with its default
    // of four, FFV1 keeps three of eight threads busy.
    if (canvas) av_dict_set(&settings, "slices", "16", 0);
  } else {
    if (!canvas) {
      c.width = kSharedColumns;
      c.height = kSharedRows;
    }
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_BT709;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    // A key frame every 2 s, for seeking.
    c.gop_size = std::max(1, int(2 * av_q2d(c.framerate) + 0.5));
    const std::string crf = std::to_string(options.crf);
    av_dict_set(&settings, "crf", crf.c_str(), 0);
    if (container == VideoContainer::kMp4) {
      av_dict_set(&settings, "preset", "medium", 0);
      // x264 gives its look-ahead one thread for six frame threads, so at 8 one look-ahead
      // thread would hold back every frame: three of every eight go to it instead.
      const std::string lookahead =
          "lookahead-threads=" + std::to_string(std::max(1, c.thread_count * 3 / 8));
      av_dict_set(&settings, "x264-params", lookahead.c_str(), 0);
    } else {
      c.bit_rate = 0;  // constant quality
      // A canvas at 1080 lines and 60 frames a second is more than "good" quality's fastest
      // setting keeps up with on eight threads (a third of real time); the realtime mode at speed
      // 6, in four tile columns, is faster than real time.
      av_dict_set(&settings, "deadline", canvas ? "realtime" : "good", 0);
      av_dict_set(&settings, "cpu-used", canvas ? "6" : "4", 0);
      av_dict_set(&settings, "row-mt", "1", 0);
      if (canvas) av_dict_set(&settings, "tile-columns", "2", 0);
    }
    // Enlarged by whole factors (320 x 5, 200 x 6) and shrunk smoothly to the size, in one
    // step from the indices, so the pixels keep sharp edges.
    if (!canvas) {
      scaler = std::make_unique<VideoPictureScaler>(kVideoColumns, kVideoRows, c.width, c.height);
      indices.assign(size_t(kVideoColumns) * kVideoRows, 0);
    }
  }
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int code = avcodec_open2(&c, codec, &settings);
  av_dict_free(&settings);
  if (code < 0) return Fail(std::string(name) + " encoder", code, error);
  if (!AddStream(&c, video_stream, error)) return false;
  video_stream->avg_frame_rate = c.framerate;
  video_stream->r_frame_rate = c.framerate;
  if (archive) rgb.assign(size_t(c.width) * size_t(c.height), 0);

  picture.reset(av_frame_alloc());
  if (!picture) return Fail("out of memory", error);
  picture->format = c.pix_fmt;
  picture->width = c.width;
  picture->height = c.height;
  const int buffer = av_frame_get_buffer(picture.get(), 0);
  if (buffer < 0) return Fail("frame", buffer, error);
  return true;
}

bool VideoWriter::State::OpenAudio(std::string& error) {
  const char* name = container == VideoContainer::kMatroska ? "flac"
                     : container == VideoContainer::kMp4    ? "aac"
                                                            : "libopus";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return Fail(std::string("FFmpeg has no ") + name + " encoder", error);
  audio.reset(avcodec_alloc_context3(codec));
  if (!audio) return Fail("out of memory", error);
  AVCodecContext& c = *audio;
  const bool native = container == VideoContainer::kMatroska;
  c.sample_rate = native ? int{kNativeAudioRateHz} : kSharedRateHz;
  c.time_base = {1, c.sample_rate};
  av_channel_layout_default(&c.ch_layout, 1);
  // AAC takes planar float, the others 16-bit. With one channel, planar and interleaved data look
  // alike, so a single data pointer is enough for the resampler and FIFO in either case.
  c.sample_fmt = native                              ? AV_SAMPLE_FMT_S16
                 : container == VideoContainer::kMp4 ? AV_SAMPLE_FMT_FLTP
                                                     : AV_SAMPLE_FMT_S16;
  if (!native) c.bit_rate = 160'000;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(&c, codec, nullptr);
  if (code < 0) return Fail(std::string(name) + " encoder", code, error);
  if (!AddStream(&c, audio_stream, error)) return false;

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  // Output settings come from the opened encoder, so they agree with what it accepts; input is
  // always mono 16-bit at the chip's rate.
  code = swr_alloc_set_opts2(&resampler, &c.ch_layout, c.sample_fmt, c.sample_rate, &mono,
                             AV_SAMPLE_FMT_S16, kNativeAudioRateHz, 0, nullptr);
  if (code < 0 || (code = swr_init(resampler)) < 0) return Fail("resampler", code, error);
  // 65,536 samples is only the starting size; the FIFO grows when a write needs more.
  fifo = av_audio_fifo_alloc(c.sample_fmt, 1, 1 << 16);
  sound.reset(av_frame_alloc());
  if (fifo == nullptr || !sound) return Fail("out of memory", error);
  return true;
}

// Takes packets until the encoder has none ready. EAGAIN (it wants more input) and EOF (fully
// flushed) are both normal ends. It must follow each send, or the encoder's output fills up and it
// refuses further frames.
bool VideoWriter::State::Drain(AVCodecContext* codec, AVStream* stream, std::string& error) {
  for (;;) {
    int code = avcodec_receive_packet(codec, packet.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return Fail("encoder", code, error);
    // From encoder ticks to the time base the muxer settled on; without this the two streams would
    // drift apart or play at the wrong speed.
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data and orders the two streams by time, holding packets back as
    // needed.
    code = av_interleaved_write_frame(format, packet.get());
    if (code < 0) return Fail("muxer", code, error);
  }
}

void VideoWriter::State::Paint(std::span<const uint8_t> pixels,
                               const std::array<uint8_t, 768>& dac) {
  // The 6-bit DAC values as the monitor shows them, and as the capture's PNG palette holds them.
  for (size_t i = 0; i < dac.size(); ++i) colours8[i] = platform::WidenDac(dac[i]);
  if (scaler) {
    std::copy_n(pixels.begin(), indices.size(), indices.begin());
    return;
  }
  const std::array<uint32_t, 256> colour = PackedColours(colours8);
  const size_t columns = size_t(kVideoColumns) * prescale_x;
  for (int y = 0; y < kVideoRows; ++y) {
    uint32_t* row = rgb.data() + size_t(y) * prescale_y * columns;
    for (int x = 0; x < kVideoColumns; ++x) {
      std::fill_n(row + size_t(x) * prescale_x, prescale_x, colour[pixels[y * kVideoColumns + x]]);
    }
    for (int copy = 1; copy < prescale_y; ++copy) {
      std::copy_n(row, columns, row + copy * columns);
    }
  }
}

bool VideoWriter::State::EncodeVideo(int64_t pts, std::string& error) {
  int code = av_frame_make_writable(picture.get());
  if (code < 0) return Fail("frame", code, error);
  const int columns = video->width;
  const int rows = video->height;
  if (canvas && !indices.empty()) {
    IndexedToYuv420(indices, columns, rows, colours8, picture->data, picture->linesize);
  } else if (scaler) {
    scaler->Scale(indices, colours8, picture->data, picture->linesize);
  } else {
    for (int y = 0; y < rows; ++y) {
      std::copy_n(rgb.data() + size_t(y) * columns, columns,
                  reinterpret_cast<uint32_t*>(picture->data[0] + size_t(y) * picture->linesize[0]));
    }
  }
  picture->pts = pts;
  code = avcodec_send_frame(video.get(), picture.get());
  if (code < 0) return Fail("video encoder", code, error);
  return Drain(video.get(), video_stream, error);
}

bool VideoWriter::AddPicture(uint64_t refresh, std::span<const uint8_t> pixels,
                             const std::array<uint8_t, 768>& dac, std::string& error) {
  State& s = *state_;
  if (s.canvas || pixels.size() < size_t(kVideoColumns) * kVideoRows ||
      refresh < s.options.origin || (s.have_picture && refresh <= s.last_refresh)) {
    return s.Fail("a picture out of order", error);
  }
  const uint64_t slot = refresh - s.options.origin;  // refresh periods since the origin
  if (s.options.fps.num == 0) {
    s.Paint(pixels, dac);
    s.have_picture = true;
    s.last_refresh = refresh;
    return s.EncodeVideo(int64_t(slot), error);
  }
  // Output frame j (j / fps s) shows this refresh from its start on: first every frame due
  // before it, showing the previous one. j x den / num < slot x dots / clock, in integers.
  auto before = [&](int64_t j) {
    return Wide(uint64_t(j)) * s.options.fps.den * kDotClockHz <
           Wide(slot) * kRefreshDots * s.options.fps.num;
  };
  if (!s.have_picture) {
    while (before(s.next_output)) ++s.next_output;  // frames before the first picture: none
  } else {
    while (before(s.next_output)) {
      if (!s.EncodeVideo(s.next_output++, error)) return false;
    }
  }
  s.Paint(pixels, dac);
  s.have_picture = true;
  s.last_refresh = refresh;
  return true;
}

bool VideoWriter::AddCanvas(uint64_t frame, std::span<const uint8_t> pixels,
                            const std::array<uint8_t, 768>& rgb, std::string& error) {
  State& s = *state_;
  const size_t columns = size_t(s.video->width);
  const size_t size = columns * size_t(s.video->height);
  if (!s.canvas || pixels.size() < size || (s.have_picture && frame <= s.last_refresh) ||
      frame > uint64_t(INT64_MAX)) {
    return s.Fail("a picture out of order", error);
  }
  s.have_picture = true;
  s.last_refresh = frame;
  s.colours8 = rgb;
  if (s.rgb.empty()) {
    s.indices.assign(pixels.begin(), pixels.begin() + ptrdiff_t(size));
  } else {
    const std::array<uint32_t, 256> colour = PackedColours(rgb);
    for (size_t i = 0; i < size; ++i) s.rgb[i] = colour[pixels[i]];
  }
  return s.EncodeVideo(int64_t(frame), error);
}

// Cuts the FIFO into frames of the encoder's size; a remainder waits for more sound. With
// 1,024-sample frames, 2,500 samples make two frames and leave 452. Flushing also sends that short
// frame, which fixed-size encoders accept only as the last one, so it belongs to Finish.
bool VideoWriter::State::SendAudio(bool flush, std::string& error) {
  // A frame size of 0 means the encoder takes any length.
  const int frame_size = audio->frame_size > 0 ? audio->frame_size : 4'096;
  while (av_audio_fifo_size(fifo) >= frame_size || (flush && av_audio_fifo_size(fifo) > 0)) {
    const int count = std::min(frame_size, av_audio_fifo_size(fifo));
    // Drops our hold on the previous buffer, which the encoder may still be using, so the next
    // call allocates a new one.
    av_frame_unref(sound.get());
    sound->nb_samples = count;
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    int code = av_frame_get_buffer(sound.get(), 0);
    if (code < 0) return Fail("frame", code, error);
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count);
    // Time is the running sample count, as the time base is one sample. Sound is thus placed by
    // count alone: a silent stretch has to be passed in as zeros or later sound comes early.
    sound->pts = audio_pts;
    audio_pts += count;
    code = avcodec_send_frame(audio.get(), sound.get());
    if (code < 0) return Fail("audio encoder", code, error);
    if (!Drain(audio.get(), audio_stream, error)) return false;
  }
  return true;
}

bool VideoWriter::AddSound(std::span<const int16_t> samples, std::string& error) {
  State& s = *state_;
  if (samples.empty()) return true;
  if (s.audio->sample_rate == int{kNativeAudioRateHz}) {
    // FLAC takes the chip's samples as they are: no resampler in between, not even a copy.
    void* data[1] = {const_cast<int16_t*>(samples.data())};
    // The FIFO copies the samples, so the caller's buffer is free again on return. The const_cast
    // only satisfies the signature.
    if (av_audio_fifo_write(s.fifo, data, int(samples.size())) < int(samples.size())) {
      return s.Fail("out of memory", error);
    }
    return s.SendAudio(false, error);
  }
  // An upper bound that includes samples the resampler has kept from earlier calls. The count
  // really made is often lower, and only that many go to the FIFO.
  const int room = swr_get_out_samples(s.resampler, int(samples.size()));
  std::vector<uint8_t> converted(size_t(room) * av_get_bytes_per_sample(s.audio->sample_fmt));
  uint8_t* out[1] = {converted.data()};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples.data())};
  const int made = swr_convert(s.resampler, out, room, in, int(samples.size()));
  if (made < 0) return s.Fail("resampler", made, error);
  if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(out), made) < made) {
    return s.Fail("out of memory", error);
  }
  return s.SendAudio(false, error);
}

bool VideoWriter::Finish(uint64_t end_ns, std::string& error) {
  State& s = *state_;
  if (s.options.fps.num > 0 && s.have_picture && !s.canvas) {
    // Frames up to the end of the run: j / fps < (end - origin), counted in dots.
    const uint64_t end_dots = platform::MulDivFloor(end_ns, kDotClockHz, platform::kNsPerSecond);
    const uint64_t origin_dots = (s.options.origin - 1) * kRefreshDots;
    const uint64_t run_dots = end_dots > origin_dots ? end_dots - origin_dots : 0;
    while (Wide(uint64_t(s.next_output)) * s.options.fps.den * kDotClockHz <
           Wide(run_dots) * s.options.fps.num) {
      if (!s.EncodeVideo(s.next_output++, error)) return false;
    }
  }
  // The resampler's last samples, then everything the encoders still hold.
  const int tail = swr_get_out_samples(s.resampler, 0);
  if (tail > 0 && s.audio->sample_rate != int{kNativeAudioRateHz}) {
    std::vector<uint8_t> converted(size_t(tail) * av_get_bytes_per_sample(s.audio->sample_fmt));
    uint8_t* out[1] = {converted.data()};
    const int made = swr_convert(s.resampler, out, tail, nullptr, 0);
    if (made > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(out), made);
  }
  if (!s.SendAudio(true, error)) return false;
  for (auto [codec, stream] :
       {std::pair{s.video.get(), s.video_stream}, std::pair{s.audio.get(), s.audio_stream}}) {
    const int code = avcodec_send_frame(codec, nullptr);
    if (code < 0 && code != AVERROR_EOF) return s.Fail("encoder", code, error);
    if (!s.Drain(codec, stream, error)) return false;
  }
  int code = av_write_trailer(s.format);
  if (s.reader.first_error != 0) {
    return s.Fail("cannot read it back to put its index first: " +
                      std::generic_category().message(s.reader.first_error),
                  error);
  }
  if (code < 0) return s.Fail("trailer", code, error);
  avio_flush(s.io);
  if (s.io->error < 0) return s.Fail("output", s.io->error, error);
  // The bytes are all in the file: the safe writer closes it and puts it in place.
  if (!s.out.Commit(error)) return s.Fail(s.Reason(error), error);
  return true;
}

}  // namespace formats
