// Code page 437 against Unicode, for the text screen and the keys: the one table is in formats/
// (a tune's description is decoded by it for a file tag too).
#pragma once

#include "formats/code_page_437.h"

namespace host {

using formats::Cp437FromUnicode;
using formats::UnicodeFromCp437;

}  // namespace host
