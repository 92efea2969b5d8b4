// Numbered file names in the current folder for what a user saves with a key: PREFIX-0001.EXT,
// PREFIX-0002.EXT and so on, the first that is free (a screenshot, a recording). The prefix is
// the program's, given by the tool.
#pragma once

#include <filesystem>
#include <string>

namespace host {

struct NumberedName {
  std::string prefix;     // kyrn-intro
  std::string extension;  // .png
  int last = 9'999;       // the highest number tried

  // The first free name (lstat: a dangling link is not free); empty when every one is taken.
  std::filesystem::path FirstFree() const;
  // The name with `number`: PREFIX-0042.EXT.
  std::string With(int number) const;
  // What to say when none is free: "PREFIX-0001.EXT to PREFIX-9999.EXT are all taken here".
  std::string AllTaken() const;
};

}  // namespace host
