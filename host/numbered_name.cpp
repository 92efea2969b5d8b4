/*
 * Builds names by number and, counting up from 1, settles on the first that lstat fails to find.
 */
#include "host/numbered_name.h"

#include <sys/stat.h>

#include <cstdio>

namespace host {

std::string NumberedName::With(int number) const {
  char digits[16];
  // Four digits is the least width: 42 gives 0042, 12345 stays whole.
  std::snprintf(digits, sizeof digits, "%04d", number);
  return prefix + "-" + digits + extension;
}

std::filesystem::path NumberedName::FirstFree() const {
  for (int number = 1; number <= last; ++number) {
    const std::string name = With(number);
    struct stat seen {};
    if (::lstat(name.c_str(), &seen) != 0) return name;
  }
  return {};
}

std::string NumberedName::AllTaken() const {
  return With(1) + " to " + With(last) + " are all taken here";
}

}  // namespace host
