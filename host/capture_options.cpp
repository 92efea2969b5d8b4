/*
 * Walks the arguments once, offering each option to the inherited script options before its own
 * flags, and checks what depends on the whole line only afterwards.
 */
#include "host/capture_options.h"

#include "formats/printable_text.h"

namespace host {

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options,
                         std::string& error) {
  // Clears results of an earlier parse from a reused struct.
  options = CaptureOptions{};
  bool have_out_dir = false;
  OptionReader reader(args);
  while (reader.Next()) {
    const std::string& arg = reader.Name();
    if (reader.IsOperand()) {
      if (have_out_dir) {
        error = "more than one OUTDIR ('" + formats::Printable(options.out_dir) + "', '" +
                formats::Printable(arg) + "')";
        return false;
      }
      if (arg.empty()) {
        error = "OUTDIR is empty";
        return false;
      }
      options.out_dir = arg;
      have_out_dir = true;
      continue;
    }
    bool taken = false;
    if (!options.Take(reader, taken, error)) return false;
    if (taken) continue;
    // With an inline value these flags fall through to the unknown-option error.
    if ((arg == "--help" || arg == "-h" || arg == "--version") && !reader.HasInlineValue()) {
      (arg == "--version" ? options.version : options.help) = true;
    } else {
      error = reader.Unknown();
      return false;
    }
  }
  // Help or version excuses a missing OUTDIR and skips the limit check, but a bad argument
  // anywhere has already failed.
  if (options.help || options.version) return true;
  if (!have_out_dir) {
    error = "OUTDIR is missing";
    return false;
  }
  return options.KeysWithinTheLimit(error);
}

}  // namespace host
