// kyrnplaydec in pipelines against libkyrnplay's own renders of the same tunes: the samples at
// each negotiated format, flushing and segment seeks, the duration and position, properties
// changed while playing, the tags, the files it refuses, and the typefinder.
#include <gst/base/gsttypefindhelper.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/gst/gst_pipeline.h"
#include "tests/support/scratch_dir_test.h"

namespace gst_test {
namespace {

const std::string kIntroTune = KYRN_TUNE_FILE;   // 161.6 s a pass, the 18.2 Hz timer
const std::string kShortTune = KYRN_SHORT_TUNE;  // tests/gst/short.score: 5.12 s, loops 2.56 s
constexpr int kChipRate = KYRNPLAY_CHIP_RATE;

GstClockTime TimeOfFrames(uint64_t frames, int rate) {
  return gst_util_uint64_scale_int(frames, GST_SECOND, rate);
}

// Whatever downstream takes, the samples are the library's at the rate, channels and sample
// format agreed: the chip's own rate whenever it is taken (and chip-rate is on), else the one
// nearest 48,000 Hz.
struct FormatCase {
  const char* name;
  const char* properties;
  const char* caps;
  int rate;
  int channels;
  const char* format;
  int library_rate;  // 0: the chip's own
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, SamplesAreTheLibrarysRender) {
  const FormatCase& c = GetParam();
  Pipeline pipeline(kShortTune, c.properties, c.caps);
  ASSERT_TRUE(pipeline.Play());
  const Pulled pulled = pipeline.Pull();
  EXPECT_TRUE(pulled.eos);
  EXPECT_EQ(pulled.rate, c.rate);
  EXPECT_EQ(pulled.channels, c.channels);
  EXPECT_EQ(pulled.format, c.format);
  EXPECT_EQ(pulled.first_pts, 0u);
  LibraryTune library(kShortTune, {.rate = c.library_rate, .channels = c.channels});
  if (pulled.format == "F32LE") {
    EXPECT_EQ(pulled.Samples<float>(), library.Render<float>());
  } else {
    EXPECT_EQ(pulled.Samples<int16_t>(), library.Render<int16_t>());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Negotiated, FormatTest,
    testing::Values(
        FormatCase{"ChipRate", "", "", kChipRate, 1, "S16LE", 0},
        FormatCase{"FloatStereo", "", "audio/x-raw,format=F32LE,channels=2", kChipRate, 2, "F32LE",
                   0},
        FormatCase{"ChipRateNotTaken", "", "audio/x-raw,rate=44100", 44100, 1, "S16LE", 44100},
        FormatCase{"ChipRateOff", "chip-rate=false", "", 48000, 1, "S16LE", 48000},
        FormatCase{"ChipRateOffNear48k", "chip-rate=false",
                   "audio/x-raw,rate=[8000,22050],channels=2", 22050, 2, "S16LE", 22050}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A flushing seek lands where the library's own seek does: the samples after it are those after
// kyrnplay_seek_seconds, stamped from the seek's time, forward, back and to the start.
TEST(Seek, FlushingSeeksGiveTheLibrarysSamplesAfterItsOwnSeek) {
  Pipeline pipeline(kIntroTune);
  ASSERT_TRUE(pipeline.Play());
  for (const double seconds : {30.0, 12.5, 30.0, 0.0}) {
    SCOPED_TRACE(seconds);
    const auto at = static_cast<GstClockTime>(seconds * GST_SECOND);
    ASSERT_TRUE(pipeline.Seek(GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at));
    const Pulled pulled = pipeline.Pull(kChipRate);
    EXPECT_EQ(pulled.first_pts, at);
    EXPECT_EQ(pulled.first_running_time, 0u);  // a flush starts the running time again
    LibraryTune library(kIntroTune, {.seconds = seconds});
    EXPECT_EQ(pulled.Samples<int16_t>(), library.Render<int16_t>(pulled.frames));
  }
}

// A seek lands where playing is at that time stamp: 100 s into the stream played straight (at
// 49,716 frames a second, as the caps say) holds the samples that a seek to 100 s gives; a seek
// to the duration leaves nothing.
TEST(Seek, ASeekGivesWhatPlayingGivesAtItsTimeStamp) {
  const size_t at = 100 * kChipRate;
  const size_t frames = 20'000;
  Pipeline straight(kIntroTune);
  ASSERT_TRUE(straight.Play());
  const Pulled played = straight.Pull(at + frames);
  ASSERT_GE(played.frames, at + frames);  // whole buffers: a few more may come

  Pipeline sought(kIntroTune);
  ASSERT_TRUE(sought.Play());
  ASSERT_TRUE(sought.Seek(GST_SEEK_FLAG_FLUSH, 100 * GST_SECOND));
  const Pulled after = sought.Pull(frames);
  EXPECT_EQ(after.first_pts, 100 * GST_SECOND);
  ASSERT_GE(after.frames, frames);
  const std::vector<int16_t> played_there = played.Samples<int16_t>(at * sizeof(int16_t));
  const std::vector<int16_t> sought_there = after.Samples<int16_t>();
  EXPECT_TRUE(
      std::equal(played_there.begin(), played_there.begin() + frames, sought_there.begin()));

  gint64 duration = 0;
  ASSERT_TRUE(gst_element_query_duration(sought.Element(), GST_FORMAT_TIME, &duration));
  ASSERT_TRUE(sought.Seek(GST_SEEK_FLAG_FLUSH, static_cast<GstClockTime>(duration)));
  const Pulled end = sought.Pull();
  EXPECT_TRUE(end.eos);
  EXPECT_EQ(end.frames, 0u);
}

TEST(Seek, PastTheEndEndsAtOnce) {
  Pipeline pipeline(kShortTune);
  ASSERT_TRUE(pipeline.Play());
  ASSERT_TRUE(pipeline.Seek(GST_SEEK_FLAG_FLUSH, 600 * GST_SECOND));
  const Pulled pulled = pipeline.Pull();
  EXPECT_TRUE(pulled.eos);
  EXPECT_EQ(pulled.frames, 0u);
}

// A segment seek ends with segment-done at its stop instead of EOS; a segment seek that does not
// flush, made then, plays the segment again with the running time going on: a seamless loop.
TEST(Seek, SegmentSeeksEndWithSegmentDoneAndLoop) {
  Pipeline pipeline(kShortTune);
  ASSERT_TRUE(pipeline.Play());
  const GstClockTime start = GST_SECOND;
  const GstClockTime stop = 2 * GST_SECOND;
  const auto segment = GstSeekFlags(GST_SEEK_FLAG_SEGMENT | GST_SEEK_FLAG_ACCURATE);
  ASSERT_TRUE(pipeline.Seek(GstSeekFlags(segment | GST_SEEK_FLAG_FLUSH), start, stop));
  const Pulled first = pipeline.Pull(kChipRate);  // exactly the second from 1 s to 2 s
  GstMessage* done = pipeline.Wait(GST_MESSAGE_SEGMENT_DONE);
  ASSERT_NE(done, nullptr);
  GstFormat format;
  gint64 position = 0;
  gst_message_parse_segment_done(done, &format, &position);
  gst_message_unref(done);
  EXPECT_EQ(position, static_cast<gint64>(stop));
  EXPECT_EQ(pipeline.Pull(0, GST_SECOND / 5).frames, 0u);  // nothing past the stop
  LibraryTune library(kShortTune, {.seconds = 1});
  EXPECT_EQ(first.Samples<int16_t>(), library.Render<int16_t>(kChipRate));
  EXPECT_EQ(first.first_pts, start);

  ASSERT_TRUE(pipeline.Seek(segment, start, stop));
  const Pulled again = pipeline.Pull(kChipRate);
  EXPECT_EQ(again.bytes, first.bytes);
  EXPECT_EQ(again.first_pts, start);
  EXPECT_EQ(again.first_running_time, stop - start);
  done = pipeline.Wait(GST_MESSAGE_SEGMENT_DONE);
  EXPECT_NE(done, nullptr);
  if (done) gst_message_unref(done);
}

// The duration is the whole playing's as repeat and fade bound it: as long as what comes, to the
// sample; once it has all come the element's position is there.
class DurationTest : public testing::TestWithParam<const char*> {};

TEST_P(DurationTest, IsAsLongAsThePlaying) {
  Pipeline pipeline(kShortTune, GetParam());
  ASSERT_TRUE(pipeline.Play());
  gint64 duration = 0;
  ASSERT_TRUE(gst_element_query_duration(pipeline.Element(), GST_FORMAT_TIME, &duration));
  const Pulled pulled = pipeline.Pull();
  ASSERT_TRUE(pulled.eos);
  const GstClockTime played = TimeOfFrames(pulled.frames, kChipRate);
  EXPECT_LE(std::abs(duration - static_cast<gint64>(played)), GST_SECOND / kChipRate);
  gint64 position = 0;
  ASSERT_TRUE(gst_element_query_position(pipeline.Dec(), GST_FORMAT_TIME, &position));
  EXPECT_EQ(position, static_cast<gint64>(played));
}

std::string BoundsName(const testing::TestParamInfo<const char*>& info) {
  const char* const names[] = {"OnePass", "Fade", "Repeat1", "Repeat2Fade"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Bounds, DurationTest,
                         testing::Values("", "fade=true", "repeat=1", "repeat=2 fade=true"),
                         BoundsName);

TEST(Duration, OfATuneThatPlaysForEverIsUnknownAndItSeeks) {
  Pipeline pipeline(kShortTune, "repeat=-1");
  ASSERT_TRUE(pipeline.Play());
  gint64 duration = 0;
  EXPECT_FALSE(gst_element_query_duration(pipeline.Element(), GST_FORMAT_TIME, &duration));
  GstQuery* seeking = gst_query_new_seeking(GST_FORMAT_TIME);
  ASSERT_TRUE(gst_element_query(pipeline.Dec(), seeking));
  gboolean seekable = FALSE;
  gst_query_parse_seeking(seeking, nullptr, &seekable, nullptr, nullptr);
  gst_query_unref(seeking);
  EXPECT_TRUE(seekable);
  const Pulled pulled = pipeline.Pull(20 * kChipRate);  // four times the first pass
  EXPECT_GE(pulled.frames, 20u * kChipRate);
  EXPECT_FALSE(pulled.eos);
}

// A new repeat count while playing moves the end from there: the pipeline hears that the
// duration changed, and the playing is as long as the library's with that count.
TEST(Properties, RepeatSetWhilePlayingMovesTheEnd) {
  Pipeline pipeline(kShortTune);
  ASSERT_TRUE(pipeline.Play());
  const Pulled head = pipeline.Pull(kChipRate);
  g_object_set(pipeline.Dec(), "repeat", 1, nullptr);
  GstMessage* changed = pipeline.Wait(GST_MESSAGE_DURATION_CHANGED);
  ASSERT_NE(changed, nullptr);
  gst_message_unref(changed);
  gint64 duration = 0;
  ASSERT_TRUE(gst_element_query_duration(pipeline.Element(), GST_FORMAT_TIME, &duration));
  const Pulled rest = pipeline.Pull();
  LibraryTune library(kShortTune, {.repeat = 1});
  const size_t frames = library.Render<int16_t>().size();
  EXPECT_EQ(head.frames + rest.frames, frames);
  EXPECT_LE(std::abs(duration - static_cast<gint64>(TimeOfFrames(frames, kChipRate))),
            GST_SECOND / kChipRate);
}

// chip-rate turned off while playing: the element negotiates again, opens the tune at the new
// rate where the old one had got to, and goes on without a gap in time.
TEST(Properties, ChipRateOffWhilePlayingGoesOnAtTheNewRate) {
  Pipeline pipeline(kShortTune);
  ASSERT_TRUE(pipeline.Play());
  Pulled pulled = pipeline.Pull(kChipRate);
  g_object_set(pipeline.Dec(), "chip-rate", FALSE, nullptr);
  pipeline.PullMore(pulled);
  ASSERT_TRUE(pulled.eos);
  ASSERT_EQ(pulled.rates, (std::vector<int>{kChipRate, 48000}));
  const size_t chip_frames = pulled.frames_at_rate[0];
  EXPECT_EQ(pulled.pts_at_rate[1], TimeOfFrames(chip_frames, kChipRate));

  LibraryTune chip(kShortTune, {});
  EXPECT_EQ(pulled.Samples<int16_t>().at(chip_frames - 1),
            chip.Render<int16_t>(chip_frames).back());
  kyrnplay_position there;
  kyrnplay_get_position(chip.Tune(), &there);
  LibraryTune resampled(kShortTune, {.rate = 48000, .seconds = there.seconds});
  EXPECT_EQ(pulled.Samples<int16_t>(chip_frames * sizeof(int16_t)), resampled.Render<int16_t>());
}

// The description is the title, its lines joined by line feeds, with the format's tags.
TEST(Tags, TheTitleIsTheDescription) {
  Pipeline pipeline(kShortTune);
  ASSERT_TRUE(pipeline.Play());
  GstMessage* message = pipeline.Wait(GST_MESSAGE_TAG);
  ASSERT_NE(message, nullptr);
  GstTagList* tags = nullptr;
  gst_message_parse_tag(message, &tags);
  gst_message_unref(message);
  gchar* title = nullptr;
  gchar* container = nullptr;
  EXPECT_TRUE(gst_tag_list_get_string(tags, GST_TAG_TITLE, &title));
  EXPECT_TRUE(gst_tag_list_get_string(tags, GST_TAG_CONTAINER_FORMAT, &container));
  EXPECT_STREQ(title, "Short test tune\nfor kyrnplaydec");  // short.score's text lines
  EXPECT_STREQ(container, "RAD 1.0");
  g_free(title);
  g_free(container);
  gst_tag_list_unref(tags);
}

// A file that the library does not play is refused in the library's words with its result code,
// as tuneplay says them, whether its start already shows it or only its end.
class RefusedTest : public test_support::ScratchDirTest {};

TEST_F(RefusedTest, WithTheLibrarysReasonAndResult) {
  const Bytes intro = ReadFile(kIntroTune);
  Bytes wrong_version = ReadFile(kShortTune);
  wrong_version[16] = 0x21;
  const std::string text = "This is a text file, not a tune.\n";
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"x.rad", Bytes(text.begin(), text.end())},
      {"cut.rad", Bytes(intro.begin(), intro.begin() + 300)},
      {"header.rad", Bytes(intro.begin(), intro.begin() + KYRNPLAY_PROBE_SIZE)},
      {"v21.rad", wrong_version},
      {"empty.rad", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int result = KYRNPLAY_OK;
    ASSERT_EQ(kyrnplay_open_memory(c.bytes.data(), c.bytes.size(), 0, 1, &result), nullptr);
    Pipeline pipeline(Write(c.name, c.bytes));
    EXPECT_FALSE(pipeline.Play());
    EXPECT_EQ(pipeline.Error(), std::string(kyrnplay_error_text(result)) + " (result " +
                                    std::to_string(result) + ")");
  }
}

// The typefinder claims a stream whose start the player's first check takes (also a tune cut
// short further on, so that the decoder can say why it does not play) and nothing else.
TEST(Typefind, ClaimsWhatThePlayersFirstCheckTakes) {
  const Bytes intro = ReadFile(kIntroTune);
  const Bytes logo = ReadFile(KYRN_LOGO_FILE);
  Bytes other_version(intro.begin(), intro.begin() + 64);
  other_version[16] = 0x21;
  const std::string text = "RAD by REALiTY!! is a tracker; this is a note about it.\n";
  const struct {
    const char* what;
    Bytes bytes;
    bool claimed;
  } cases[] = {
      {"the intro's tune", intro, true},
      {"its first 17 bytes", Bytes(intro.begin(), intro.begin() + KYRNPLAY_PROBE_SIZE), true},
      {"its first 16 bytes", Bytes(intro.begin(), intro.begin() + 16), false},
      {"another version", other_version, false},
      {"a text that begins like one", Bytes(text.begin(), text.end()), false},
      {"a PNG", logo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GstCaps* caps = gst_type_find_helper_for_data(nullptr, c.bytes.data(), c.bytes.size(), nullptr);
    const bool claimed =
        caps && gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-rad");
    EXPECT_EQ(claimed, c.claimed);
    if (caps) gst_caps_unref(caps);
  }
}

}  // namespace
}  // namespace gst_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new gst_test::GstEnvironment);
  return RUN_ALL_TESTS();
}
