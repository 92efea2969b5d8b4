#include "formats/unlinked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace formats {

int OpenUnlinkedFile(const std::filesystem::path& folder, const std::string& name) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string templ = (folder / (name + ".partial-XXXXXX")).string();
  const int named = ::mkostemp(templ.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(templ.c_str());
  return named;
}

}  // namespace formats
