// For the GStreamer element's tests: GStreamer started once a process with this build's plugin
// and a registry in a temporary folder of the test's own, a pipeline that ends in an appsink and
// hands back what reached it, and libkyrnplay's own render of the same tune to compare with.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <kyrnplay.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace gst_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sets GStreamer up before the first test: the plugin from the build folder, the registry in a
// folder of the process's own (removed at the end), so nothing is written to the home folder.
// The plugins are loaded in this process, not in GStreamer's scanner, so that a sanitizer build's
// plugin finds its runtime. A plugin that does not load ends the run: every test would fail.
class GstEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kyrnplaydec.XXXXXX").string();
    if (!mkdtemp(pattern.data())) Abort("no temporary folder");
    dir_ = pattern;
    setenv("GST_REGISTRY", (dir_ / "registry.bin").c_str(), 1);
    setenv("GST_REGISTRY_FORK", "no", 1);
    setenv("GST_PLUGIN_PATH", KYRN_GST_PLUGIN_DIR, 1);
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("kyrnplaydec");
    if (!factory) Abort("the plugin did not load from " KYRN_GST_PLUGIN_DIR);
    gst_object_unref(factory);
  }
  void TearDown() override {
    gst_deinit();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  void Abort(const char* why) {
    std::fprintf(stderr, "kyrnplay_dec_test: %s\n", why);
    TearDown();
    std::exit(1);
  }

  std::filesystem::path dir_;
};

// What reached the appsink: the samples' bytes, their caps, and the first buffer's time stamp
// and running time.
struct Pulled {
  Bytes bytes;
  size_t frames = 0;
  int rate = 0;
  int channels = 0;
  std::string format;
  GstClockTime first_pts = GST_CLOCK_TIME_NONE;
  GstClockTime first_running_time = GST_CLOCK_TIME_NONE;
  bool eos = false;
  std::vector<int> rates;  // each rate that came, in order, with its frames and first time stamp
  std::vector<size_t> frames_at_rate;
  std::vector<GstClockTime> pts_at_rate;

  template <typename Sample>
  std::vector<Sample> Samples(size_t from_byte = 0) const {
    std::vector<Sample> out((bytes.size() - from_byte) / sizeof(Sample));
    std::memcpy(out.data(), bytes.data() + from_byte, out.size() * sizeof(Sample));
    return out;
  }
};

// "filesrc location=FILE ! kyrnplaydec name=dec PROPERTIES ! [CAPS !] appsink name=sink": the
// appsink holds a few buffers at most and does not sync, so a test runs as fast as the element.
class Pipeline {
 public:
  Pipeline(const std::string& file, const std::string& properties = "",
           const std::string& caps = "") {
    std::string description = "filesrc location=\"" + file + "\" ! kyrnplaydec name=dec " +
                              properties + " ! " + (caps.empty() ? "" : caps + " ! ") +
                              "appsink name=sink sync=false max-buffers=4";
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    dec_ = gst_bin_get_by_name(GST_BIN(pipeline_), "dec");
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    bus_ = gst_element_get_bus(pipeline_);
  }
  ~Pipeline() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(bus_);
    gst_object_unref(sink_);
    gst_object_unref(dec_);
    gst_object_unref(pipeline_);
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  GstElement* Dec() const { return dec_; }
  GstElement* Element() const { return pipeline_; }

  // PLAYING, once the element has prerolled; false on an error (then Error() says it).
  bool Play() {
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    return gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND) ==
           GST_STATE_CHANGE_SUCCESS;
  }

  // The text of the first error on the bus, "" when none comes within 10 s.
  std::string Error() {
    GstMessage* message = gst_bus_timed_pop_filtered(bus_, 10 * GST_SECOND, GST_MESSAGE_ERROR);
    if (!message) return "";
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error->message;
    g_error_free(error);
    gst_message_unref(message);
    return text;
  }

  // The next message of one of `types` within 10 s, or null. The caller unrefs it.
  GstMessage* Wait(GstMessageType types) {
    return gst_bus_timed_pop_filtered(bus_, 10 * GST_SECOND, types);
  }

  bool Seek(GstSeekFlags flags, GstClockTime start, GstClockTime stop = GST_CLOCK_TIME_NONE) {
    return gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                            static_cast<gint64>(start),
                            GST_CLOCK_TIME_IS_VALID(stop) ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                            GST_CLOCK_TIME_IS_VALID(stop) ? static_cast<gint64>(stop) : -1);
  }

  // Pulls samples until `frames` frames have come (0: until EOS), or nothing comes for `wait`.
  Pulled Pull(size_t frames = 0, GstClockTime wait = 10 * GST_SECOND) {
    Pulled pulled;
    PullMore(pulled, frames, wait);
    return pulled;
  }
  // The same, on to the end of what came before.
  void PullMore(Pulled& pulled, size_t frames = 0, GstClockTime wait = 10 * GST_SECOND) {
    frames = frames == 0 ? 0 : pulled.frames + frames;
    while (frames == 0 || pulled.frames < frames) {
      GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), wait);
      if (!sample) {
        pulled.eos = gst_app_sink_is_eos(GST_APP_SINK(sink_));
        break;
      }
      Take(sample, pulled);
      gst_sample_unref(sample);
    }
  }

 private:
  static void Take(GstSample* sample, Pulled& pulled) {
    const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    int rate = 0;
    gst_structure_get_int(caps, "rate", &rate);
    gst_structure_get_int(caps, "channels", &pulled.channels);
    pulled.format = gst_structure_get_string(caps, "format");
    const size_t frame_bytes =
        static_cast<size_t>(pulled.channels) * (pulled.format == "F32LE" ? 4 : 2);
    if (pulled.rates.empty() || pulled.rates.back() != rate) {
      pulled.rates.push_back(rate);
      pulled.frames_at_rate.push_back(0);
      pulled.pts_at_rate.push_back(GST_BUFFER_PTS(buffer));
    }
    pulled.rate = rate;
    if (!GST_CLOCK_TIME_IS_VALID(pulled.first_pts)) {
      pulled.first_pts = GST_BUFFER_PTS(buffer);
      pulled.first_running_time = gst_segment_to_running_time(
          gst_sample_get_segment(sample), GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    }
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    pulled.bytes.insert(pulled.bytes.end(), map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    pulled.frames += map.size / frame_bytes;
    pulled.frames_at_rate.back() += map.size / frame_bytes;
  }

  GstElement* pipeline_;
  GstElement* dec_;
  GstElement* sink_;
  GstBus* bus_;
};

// How libkyrnplay itself plays the tune: opened at `rate` (0, the chip's) and `channels`, with
// the repeat count and fade, after a seek when `seconds` is not 0.
struct LibraryPlay {
  int rate = 0;
  int channels = 1;
  int repeat = 0;
  bool fade = false;
  double seconds = 0;
};

class LibraryTune {
 public:
  LibraryTune(const std::string& file, const LibraryPlay& play) {
    tune_ = kyrnplay_open_file(file.c_str(), play.rate, play.channels, nullptr);
    channels_ = play.channels;
    kyrnplay_set_repeat(tune_, play.repeat);
    kyrnplay_set_fade(tune_, play.fade);
    if (play.seconds > 0) kyrnplay_seek_seconds(tune_, play.seconds);
  }
  ~LibraryTune() { kyrnplay_close(tune_); }
  LibraryTune(const LibraryTune&) = delete;
  LibraryTune& operator=(const LibraryTune&) = delete;

  kyrnplay_tune* Tune() const { return tune_; }

  // Up to `frames` frames (0: to the end) as s16 or float.
  template <typename Sample>
  std::vector<Sample> Render(size_t frames = 0) {
    std::vector<Sample> out;
    constexpr size_t kBlock = 4096;
    std::vector<Sample> block(kBlock * static_cast<size_t>(channels_));
    while (frames == 0 || out.size() < frames * channels_) {
      size_t want = frames == 0 ? kBlock : std::min(kBlock, frames - out.size() / channels_);
      size_t made = 0;
      if constexpr (std::is_same_v<Sample, float>) {
        made = kyrnplay_render_float(tune_, block.data(), want);
      } else {
        made = kyrnplay_render_s16(tune_, block.data(), want);
      }
      out.insert(out.end(), block.begin(), block.begin() + made * channels_);
      if (made < want) break;
    }
    return out;
  }

 private:
  kyrnplay_tune* tune_;
  int channels_;
};

}  // namespace gst_test
