// A tune's video (tuneplay --video): a session's whole bounded span as pictures at 60 a second
// (music_picture.h) with its sound, through the video writer at the picture's own size.
//
// Picture j shows the playing at j / 60 s: the position of the sound rendered up to then, and
// each channel's scope over its samples up to half a window past then, so that the window is
// centred near the picture's time. The sound is the session's, sample for sample (as tuneplay's
// WAV of the same span); there are round(length x 60) pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/video_writer.h"
#include "playback/session.h"

namespace host {

inline constexpr formats::FrameRate kMusicVideoRate{60, 1};

// The writer's options for a music video at quality `crf`.
formats::VideoOptions MusicVideoOptions(int crf = formats::VideoOptions{}.crf);

// The pictures of a span `length_ns` long.
uint64_t MusicVideoFrames(uint64_t length_ns);

// Plays `session` (bounded, just started) to its end into `writer` (started with
// MusicVideoOptions), calling `progress` with the pictures written so far, then finishes the
// file. `name` is the title, `tune` the tune's bytes. False, with one line, when the file
// cannot be written.
bool WriteMusicVideo(playback::Session& session, uint64_t length_ns, const std::string& name,
                     std::vector<uint8_t> tune, formats::VideoWriter& writer,
                     const std::function<void(uint64_t frames)>& progress, std::string& error);

}  // namespace host
