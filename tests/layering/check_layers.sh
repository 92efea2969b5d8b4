#!/usr/bin/env bash
# The layers' include rules, checked over the source tree (the program's own rule, that intro/,
# player/ and assets/ see only platform/pc.h, is also enforced by their include path):
#   - platform/ (with platform/opl2/) is standard C++: no host/, formats/ or tools/ header, no
#     POSIX or SDL header;
#   - formats/ includes neither host/ nor tools/;
#   - playback/ (the on-PC playback program) is standard C++ over platform/ and player/: no
#     formats/, host/, tools/ or web/ header, no POSIX or SDL header; nothing below it
#     (platform/, player/, formats/) includes it;
#   - kyrnplay/ (the C library over playback/) includes neither host/, tools/ nor web/;
#   - web/ (the pages, built with emscripten) takes the machine, the program, formats/,
#     playback/, kyrnplay/ and host/'s portable pieces: no tools/ header, and none of host/'s
#     pieces that need SDL, X11 or FFmpeg (the window, the audio device, the real-time runner,
#     the video recorder); nothing else includes web/;
#   - gst/ (the GStreamer plugin) has the tune only through libkyrnplay's C API, <kyrnplay.h>,
#     and nothing includes gst/;
#   - nothing outside tools/ and tests/ includes tools/;
#   - SDL headers appear only in host/ (and in tests);
#   - a room of host/ (window/, terminal/, audio/, record/) keeps its own headers: from outside
#     it (tests aside) only the headers its README names as its door are included.
# Usage: check_layers.sh SOURCE_ROOT
set -euo pipefail
cd "$1"

failures=0
# forbid DESCRIPTION REGEX FOLDER...: no C or C++ file in the folders has an #include matching
# REGEX.
forbid() {
  local what=$1 pattern=$2
  shift 2
  local found
  found=$(grep -rnE --include='*.cpp' --include='*.c' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*$pattern" "$@" || true)
  if [ -n "$found" ]; then
    echo "FAILED: $what:" >&2
    echo "$found" >&2
    failures=$((failures + 1))
  fi
}

posix='<(unistd|fcntl|poll|pthread|termios|signal|langinfo|dirent)\.h>|<sys/'
forbid "platform/ includes the host, formats or a tool" '"(host|formats|tools)/' platform
forbid "platform/ includes a POSIX header" "($posix)" platform
forbid "platform/ includes SDL" '<SDL' platform
forbid "formats/ includes the host or a tool" '"(host|tools)/' formats
forbid "playback/ includes a layer above platform/ and player/" '"(formats|host|tools|web|intro|assets)/' playback
forbid "playback/ includes a POSIX header" "($posix)" playback
forbid "playback/ includes SDL" '<SDL' playback
forbid "a layer below playback/ includes it" '"playback/' platform player formats intro assets
forbid "kyrnplay/ includes the host, a tool or the page" '"(host|tools|web)/' kyrnplay
forbid "gst/ reaches past libkyrnplay's C API" '"(platform|player|playback|formats|host|tools|web|intro|assets|kyrnplay)/' gst
forbid "a file outside gst/ includes gst/" '"gst/' platform formats playback kyrnplay host intro player assets tools web
forbid "a file outside tools/ includes tools/" '"tools/' platform formats playback kyrnplay host intro player assets web
forbid "web/ includes a host/ piece that needs SDL, X11 or FFmpeg" \
  '"host/(audio_output|audio_render|sdl_[a-z_]+|window|live_front_end|realtime_runner|x11_presenter|quiet_stderr|video_[a-z_]+)\.h"' web
forbid "a layer includes the page" '"web/' platform formats playback kyrnplay host intro player assets tools gst
forbid "SDL outside host/" '<SDL' platform formats intro player assets tools web gst
forbid "the program includes more than platform/pc.h" '"(platform/[^p]|platform/p[^c]|host/|formats/|tools/)' intro player assets

# kept_inside ROOM DOOR...: outside host/ROOM/ and tests/, no include of another header of ROOM.
kept_inside() {
  local room=$1
  shift
  local doors found
  doors=$(printf '%s|' "$@")
  doors=${doors%|}
  found=$(grep -rnE --include='*.cpp' --include='*.h' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"host/$room/" \
    --exclude-dir=tests --exclude-dir="build*" . 2>/dev/null |
    grep -v "^\./host/$room/" | grep -vE "\"host/$room/($doors)\"" || true)
  if [ -n "$found" ]; then
    echo "FAILED: host/$room/ keeps these headers inside:" >&2
    echo "$found" >&2
    failures=$((failures + 1))
  fi
}
kept_inside window 'window\.h'
kept_inside terminal 'terminal_front_end\.h' 'terminal_input\.h' 'terminal_session\.h' \
  'terminal_cells\.h'
kept_inside audio 'audio_device\.h' 'audio_output\.h'
kept_inside record 'capture_front_end\.h' 'capture_script\.h' 'vgm_recorder\.h' \
  'video_front_end\.h' 'video_recording\.h' 'music_video\.h'

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "layers: every include runs one way, and every room keeps its own headers"
