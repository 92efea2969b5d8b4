#!/usr/bin/env bash
# The machine's facts (and the tools' one exit-status rule) typed again outside their home. A clock, a rate, a size or a bit of the tune
# format is defined once (platform/, platform/opl2/, player/) and every edge takes it from there;
# a copy typed again drifts (a window once paced itself by 14,268,173 ns a refresh where the
# machine's is 14,268,123). This finds such numbers in the code of host/, formats/, playback/,
# web/ (its C++ and the pages' JavaScript), tools/ and gst/ (which has them from kyrnplay.h);
# comments and string literals (help texts) are not code and are left out.
# Usage: check_facts.sh SOURCE_ROOT
set -euo pipefail
cd "$1"

# DESCRIPTION|REGEX (Perl), one fact a line.
facts=(
  "the dot clock or a frame's dots (platform/vga_timing.h)|\b25'?175'?000\b|\b359'?200\b|\b1'?796\b.*\b125'?875\b"
  "the refresh period (platform::VgaTiming)|\b14'?268'?[0-9]{3}\b|\b28'?536'?[0-9]{3}\b"
  "the chip's clock or native rate (platform/opl2/opl2_timing.h)|\b3'?579'?545\b|\b49'?71[56]\b"
  "the mode 0x13 picture's size (platform/memory.h)|\b320\s*\*\s*200\b|=\s*320\s*;|=\s*200\s*;|\b64'?000\b"
  "the DAC's 6-bit widening (platform::WidenDac)|<<\s*2\s*\)\s*\|\s*\(?\s*\w+\s*>>\s*4"
  "the order list's jump marker (player::kOrderJumpBit)|\bconstexpr\b.*\b\w*Jump\w*\s*=\s*0x80\b"
  "the shell's signal exit base (host/exit_status.h)|\bconstexpr\b.*\b\w*Signal\w*\s*=\s*128\b"
)

# Files left out, each with its reason.
#   host/exit_status.h: the signal exit base's home.
exempt='^(host/exit_status\.h):'

# Code lines of the C, C++ and JavaScript files under the folders, as FILE:LINE:TEXT, with
# comments and string and character literals blanked (a block comment is followed across lines).
# A number is taken whole first, so that a digit separator (3'579'545) is not read as a character
# literal.
code_lines() {
  find "$@" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.js' \) -print0 |
    sort -z |
    xargs -0 -r perl -ne '
      BEGIN { $in_block = 0 }
      $in_block = 0 if $. == 1;
      my $line = $_; chomp $line; my $code = "";
      while (length $line) {
        if ($in_block) {
          if ($line =~ s{^.*?\*/}{}) { $in_block = 0 } else { $line = "" }
        } elsif ($line =~ s{^//.*}{}) {
        } elsif ($line =~ s{^/\*}{}) { $in_block = 1
        } elsif ($line =~ s{^(\d(?:\x27?[\w.])*)}{}) { $code .= $1
        } elsif ($line =~ s{^R"(\w*)\(.*?\)\1"}{}) { $code .= "\"\""
        } elsif ($line =~ s{^"(?:[^"\\]|\\.)*"}{}) { $code .= "\"\""
        } elsif ($line =~ s{^\x27(?:[^\x27\\]|\\.)+\x27}{}) { $code .= "\x27\x27"
        } elsif ($line =~ s{^(\w+|.)}{}) { $code .= $1 }
      }
      $code =~ s/\s+$//;
      print "$ARGV:$.:$code\n" if $code =~ /\S/;
      close ARGV if eof;'
}

folders=()
for folder in host formats playback web tools gst; do
  if [ -d "$folder" ]; then folders+=("$folder"); fi
done
if [ ${#folders[@]} -eq 0 ]; then
  echo "facts: no edge folder under $1" >&2
  exit 2
fi
lines=$(code_lines "${folders[@]}" | grep -vE "$exempt" || true)

failures=0
for fact in "${facts[@]}"; do
  what=${fact%%|*}
  pattern=${fact#*|}
  found=$(printf '%s\n' "$lines" | perl -ne "print if /^[^:]*:[0-9]+:.*(?:$pattern)/" || true)
  if [ -n "$found" ]; then
    echo "FAILED: $what, typed again:" >&2
    echo "$found" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "facts: every edge takes the machine's facts from their home"
