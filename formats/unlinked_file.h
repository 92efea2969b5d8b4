// A temporary file with no name: made in a folder, open for reading and writing, gone with its
// last descriptor whatever ends the process, so that nothing is ever left behind. For what must
// be held for a while and may be too large for memory (a stream spilled until it can be written,
// an input that is read twice).
#pragma once

#include <filesystem>
#include <string>

namespace formats {

// The file's descriptor, or -1 with errno. `name` is the start of the short-lived name the file
// has where the file system cannot make one without a name (the safe writer's temporary's form,
// so that a clean-up of a crashed run knows it).
int OpenUnlinkedFile(const std::filesystem::path& folder, const std::string& name);

}  // namespace formats
