#include "host/record/music_video.h"

#include <algorithm>
#include <array>
#include <span>

#include "host/record/music_picture.h"
#include "playback/scope_trace.h"
#include "playback/status_line.h"

namespace host {
namespace {

// Native sample of the span that picture j's time falls on, at the rate the span is counted in.
uint64_t SampleOfFrame(uint64_t frame) {
  return frame * playback::kSpanRateHz / kMusicVideoRate.num;
}

// Each channel's newest samples, kept for the scopes.
class ScopeHistories {
 public:
  // The channels' outputs of the samples just rendered, sample by sample.
  void Append(std::span<const platform::Opl2ChannelSamples> samples) {
    for (size_t k = 0; k < kept_.size(); ++k) {
      std::vector<int16_t>& kept = kept_[k];
      for (const platform::Opl2ChannelSamples& sample : samples) kept.push_back(sample[k]);
      if (kept.size() > 2 * playback::kScopeHistorySamples) {
        kept.erase(kept.begin(), kept.end() - ptrdiff_t(playback::kScopeHistorySamples));
      }
    }
  }
  std::array<std::span<const int16_t>, kScopeChannels> Newest() const {
    std::array<std::span<const int16_t>, kScopeChannels> views;
    for (size_t k = 0; k < views.size(); ++k) {
      const std::span<const int16_t> all = kept_[k];
      views[k] = all.last(std::min(all.size(), playback::kScopeHistorySamples));
    }
    return views;
  }

 private:
  std::array<std::vector<int16_t>, kScopeChannels> kept_;
};

}  // namespace

formats::VideoOptions MusicVideoOptions(int crf) {
  formats::VideoOptions options;
  options.crf = crf;
  options.fps = kMusicVideoRate;
  options.canvas_columns = kMusicPictureColumns;
  options.canvas_rows = kMusicPictureRows;
  return options;
}

uint64_t MusicVideoFrames(uint64_t length_ns) {
  static_assert(kMusicVideoRate.den == 1, "a whole number of pictures a second");
  return playback::CountAtRate(length_ns, kMusicVideoRate.num);
}

bool WriteMusicVideo(playback::Session& session, uint64_t length_ns, const std::string& name,
                     std::vector<uint8_t> tune, formats::VideoWriter& writer,
                     const std::function<void(uint64_t frames)>& progress, std::string& error) {
  session.SetChannelTap(true);
  MusicPicture picture(name, std::move(tune));
  ScopeHistories histories;
  std::vector<int16_t> mix;
  uint64_t rendered = 0;
  // Renders the mix and the channels up to sample `until` of the span (fewer at its end).
  auto render_to = [&](uint64_t until) {
    if (until <= rendered) return true;
    mix.resize(size_t(until - rendered));
    const size_t made = session.Render(mix);
    rendered += made;
    histories.Append(session.ChannelSamples());
    return writer.AddSound(std::span(mix).first(made), error);
  };
  const uint64_t frames = MusicVideoFrames(length_ns);
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const uint64_t at = SampleOfFrame(frame);
    if (!render_to(at)) return false;
    const playback::SessionPosition position = session.Position();
    // ASCII channel marks: the picture's font draws no others.
    const std::string status = playback::FormatStatus(
        playback::ReadStatus(session, session.Bounds().loops), /*utf8=*/false);
    if (!render_to(at + playback::kScopeWindowSamples / 2)) return false;
    picture.Draw(histories.Newest(), position, status);
    if (!writer.AddCanvas(frame, picture.Pixels(), picture.Palette(), error)) return false;
    if (progress) progress(frame + 1);
  }
  // The rest of the sound, to the end of the span.
  for (;;) {
    const uint64_t before = rendered;
    if (!render_to(rendered + 16'384)) return false;
    if (rendered == before) break;
  }
  return writer.Finish(length_ns, error);
}

}  // namespace host
