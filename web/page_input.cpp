#include "web/page_input.h"

#include <emscripten.h>

#include <array>
#include <sstream>
#include <string>

#include "web/dom_keys.h"

namespace web {
namespace {

// The page's queue as text, emptied (page_host.js); its length in bytes. A queue longer than
// the buffer is cut at a line's end and the rest stays for the next slice.
EM_JS(int, PageTakeInput, (char* buffer, int size), {
  var text = Module.kyrnHost.takeInput(size);
  for (var i = 0; i < text.length; ++i) HEAPU8[buffer + i] = text.charCodeAt(i) & 0x7F;
  return text.length;
});

}  // namespace

void TakePageInput(platform::Machine& machine) {
  std::array<char, 4096> buffer;
  const int length = PageTakeInput(buffer.data(), static_cast<int>(buffer.size()));
  if (length <= 0) return;
  std::istringstream lines(std::string(buffer.data(), static_cast<size_t>(length)));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, code;
    int shift = 0, ctrl = 0, alt = 0;
    fields >> kind;
    if (kind != "key" || !(fields >> code >> shift >> ctrl >> alt)) continue;
    const DomKeyAction action = ActionForDomKey(code, {shift != 0, ctrl != 0, alt != 0});
    if (action.kind == DomKeyAction::Kind::kKeyWord) machine.PostKey(action.key_word);
    if (action.kind == DomKeyAction::Kind::kCtrlBreak) machine.PostCtrlBreak();
  }
}

}  // namespace web
