// Text that came from outside (a file's name, a tune's description, a VGM's tag, a line of a
// score) made safe to show on a terminal: every control character is shown as a backslash and
// three octal digits, as `ls -b` shows it ("evil\033]2;..."), so that no escape sequence, bell,
// carriage return or backspace inside the text ever reaches the terminal as a command. Bytes of
// valid UTF-8 stay as they are (the PC's characters, as the descriptions are shown); a byte that
// starts no valid UTF-8 sequence is shown as its octal escape too, since a terminal may take it
// for an 8-bit control (0x9B is CSI).
#pragma once

#include <string>
#include <string_view>

namespace formats {

// `text` with C0 controls (0x00-0x1F), DEL (0x7F), the C1 controls' UTF-8 forms (U+0080 to
// U+009F) and invalid UTF-8 bytes written as "\ooo".
std::string Printable(std::string_view text);

}  // namespace formats
