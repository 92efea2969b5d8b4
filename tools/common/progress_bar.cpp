#include "tools/common/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace tools_common {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, std::optional<uint64_t> total, const char* unit)
    : out_(out),
      shown_(::isatty(::fileno(out)) == 1),
      total_(total),
      unit_(unit),
      start_(std::chrono::steady_clock::now()) {}

void ProgressBar::Update(uint64_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedrawEvery) return;
  last_draw_ = now;
  if (!total_ || *total_ == 0) {
    std::fprintf(out_, "\r%llu %s\x1b[K", static_cast<unsigned long long>(done), unit_);
  } else {
    // An expected length is a lower bound (the fade may take a refresh or two more than its
    // steps): a run past it is shown full, with what it has done.
    const uint64_t total = std::max(*total_, done);
    const int filled = static_cast<int>(done * kBarWidth / total);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double left = done > 0 ? elapsed * static_cast<double>(total - done) / done : 0;
    std::fprintf(out_, "\r[%s%s] %llu/%llu %s, %.0f s left\x1b[K", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, '.').c_str(),
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                 unit_, left);
  }
  std::fflush(out_);
}

void ProgressBar::Close() {
  if (!shown_) return;
  std::fprintf(out_, "\r\x1b[K");
  std::fflush(out_);
}

}  // namespace tools_common
