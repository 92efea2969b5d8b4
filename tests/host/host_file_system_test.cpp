// Files: the host file system's statuses, and a wrapper that makes one chosen step fail, as
// the machine's file calls reach whatever MachineConfig::files holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "host/host_file_system.h"
#include "host/host_machine.h"
#include "platform/file_system.h"
#include "platform/machine.h"

namespace platform {
namespace {

using host::HostFileSystem;

// Checks the host's file calls on real files in temporary folders. Some tests call HostFileSystem
// directly or through a Machine set up by OnThisHost; others put FailingStep, a wrapper that
// replaces one step's status, into MachineConfig::files. Calls run in the order open, then size,
// seek and read, then close, because the later ones need the handle that open fills in. Tests that
// need files declare their TempDir first, so the folder is removed last, after the objects that
// hold its files open.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the folder's unique name over the six X's, so this has to be a writable
    // array, not a pointer to a literal.
    char name[] = "/tmp/platform_files_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Byte i holds i modulo 256, so in files of up to 256 bytes a value read back names its own
  // offset: offset 90 holds 90. The stream closes on return, so the bytes are written out before a
  // test opens the path; size 0 leaves an empty file.
  std::string File(const std::string& name, size_t size) const {
    const std::string path = path_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i));
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A sparse file of 3 GB (no disk taken): its whole size, and a byte beyond 2 GiB read at its own
// 64-bit position; the player decides what its 32-bit positions reach.
TEST(HostFileSystem, FilesOverTwoGibibytesKeepTheirSizeAndPositions) {
  TempDir dir;
  const std::string path = dir.File("big.bin", 0);
  constexpr int64_t kSize = 3'000'000'000;
  constexpr int64_t kFar = 2'500'000'000;
  // Extends the empty file without writing to it; the unwritten range reads as zeros, which is
  // where the 0x00 after 0x5A comes from below.
  ASSERT_EQ(::truncate(path.c_str(), kSize), 0);
  {
    // Opening for both in and out keeps the contents; out alone would cut the file back to
    // nothing. The enclosing braces close the stream, so the byte has reached the file before
    // HostFileSystem reads it.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(kFar);
    out.put(0x5A);
  }
  HostFileSystem files;
  FileHandle file;
  ASSERT_EQ(files.Open(path, FileMode::kReadOnly, &file), IoStatus::kOk);
  int64_t size = 0;
  EXPECT_EQ(files.Size(file, &size), IoStatus::kOk);
  EXPECT_EQ(size, kSize);
  std::vector<uint8_t> bytes(2);
  EXPECT_EQ(files.Seek(file, kFar), IoStatus::kOk);
  EXPECT_EQ(files.Read(file, bytes), IoStatus::kOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x5A, 0x00}));
  EXPECT_EQ(files.Seek(file, kSize - 1), IoStatus::kOk);
  EXPECT_EQ(files.Read(file, bytes), IoStatus::kDiskReadError);  // one byte is left
  EXPECT_EQ(files.Close(file), IoStatus::kOk);
}

TEST(HostFileSystem, OpenSizeSeekReadClose) {
  TempDir dir;
  const std::string path = dir.File("tune.bin", 100);
  Machine m(host::OnThisHost());
  FileHandle file;
  ASSERT_EQ(m.FileOpen(path, FileMode::kReadOnly, &file), IoStatus::kOk);
  int64_t size = 0;
  EXPECT_EQ(m.FileSize(file, &size), IoStatus::kOk);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(m.FileSeek(file, 90), IoStatus::kOk);
  std::vector<uint8_t> bytes(10);
  EXPECT_EQ(m.FileRead(file, bytes), IoStatus::kOk);
  EXPECT_EQ(bytes[0], 90);
  EXPECT_EQ(bytes[9], 99);
  // The seek to 90 and the read of 10 left the position at 100, the file's size, so even one byte
  // is too many.
  EXPECT_EQ(m.FileRead(file, std::span(bytes).first(1)), IoStatus::kDiskReadError);  // at end
  EXPECT_EQ(m.FileSeek(file, 95), IoStatus::kOk);
  EXPECT_EQ(m.FileRead(file, bytes), IoStatus::kDiskReadError);  // only 5 of 10
  EXPECT_EQ(m.FileSeek(file, 1'000), IoStatus::kOk);             // past the end: DOS accepts it
  EXPECT_EQ(m.FileRead(file, bytes), IoStatus::kDiskReadError);
  EXPECT_EQ(m.FileClose(file), IoStatus::kOk);
  // The first close gave the handle up, so closing or reading it again is an error status.
  EXPECT_EQ(m.FileClose(file), IoStatus::kFileNotOpen);
  EXPECT_EQ(m.FileRead(file, bytes), IoStatus::kFileNotOpen);
}

TEST(HostFileSystem, OpenFailures) {
  TempDir dir;
  const std::string locked = dir.File("locked", 10);
  chmod(locked.c_str(), 0);
  const bool root = geteuid() == 0;  // root opens it all the same
  struct Case {
    std::string path;
    IoStatus status;
  };
  // A missing last name gives kFileNotFound, but a path that goes on below a plain file gives
  // kPathNotFound. Opening a folder is refused as kAccessDenied.
  const Case cases[] = {
      {dir.path() + "/missing", IoStatus::kFileNotFound},
      {dir.path(), IoStatus::kAccessDenied},
      {dir.File("plain", 1) + "/below", IoStatus::kPathNotFound},
      {"", IoStatus::kFileNotFound},
      {locked, root ? IoStatus::kOk : IoStatus::kAccessDenied},
  };
  HostFileSystem files;
  for (const Case& c : cases) {
    FileHandle handle;
    EXPECT_EQ(files.Open(c.path, FileMode::kReadOnly, &handle), c.status) << c.path;
  }
}

TEST(HostFileSystem, HandlesStartAtFiveAndRunOut) {
  TempDir dir;
  const std::string path = dir.File("f", 1);
  HostFileSystem files;
  std::vector<FileHandle> handles;
  // The same path is opened each time: every open takes a handle of its own, so one small file is
  // enough to use them all up.
  for (int i = 0; i < HostFileSystem::kMaxOpenFiles; ++i) {
    FileHandle handle;
    ASSERT_EQ(files.Open(path, FileMode::kReadOnly, &handle), IoStatus::kOk);
    handles.push_back(handle);
  }
  // DOS gives 0 to 4 to its standard devices, so 5 is the first a program gets.
  EXPECT_EQ(handles.front().id, 5);
  FileHandle extra;
  EXPECT_EQ(files.Open(path, FileMode::kReadOnly, &extra), IoStatus::kTooManyOpenFiles);
  EXPECT_EQ(files.Close(handles[3]), IoStatus::kOk);
  EXPECT_EQ(files.Open(path, FileMode::kReadOnly, &extra), IoStatus::kOk);
  EXPECT_EQ(extra.id, handles[3].id);  // the lowest free handle, as DOS gives it
}

// Passes every call on to the host's files except the one step chosen to fail.
class FailingStep final : public FileSystem {
 public:
  // The order matters: the test below makes its calls in this order and compares each call's index
  // with the enumerator's value.
  enum class Step { kOpen, kSize, kSeek, kRead, kClose };
  FailingStep(Step step, IoStatus status) : step_(step), status_(status) {}

  IoStatus Open(std::string_view path, FileMode mode, FileHandle* handle) override {
    // A chosen kOpen never reaches inner_, so no host file is opened and *handle stays as the
    // caller left it.
    return step_ == Step::kOpen ? status_ : inner_.Open(path, mode, handle);
  }
  IoStatus Size(FileHandle handle, int64_t* size) override {
    return step_ == Step::kSize ? status_ : inner_.Size(handle, size);
  }
  IoStatus Seek(FileHandle handle, int64_t position) override {
    return step_ == Step::kSeek ? status_ : inner_.Seek(handle, position);
  }
  IoStatus Read(FileHandle handle, std::span<uint8_t> buffer) override {
    return step_ == Step::kRead ? status_ : inner_.Read(handle, buffer);
  }
  IoStatus Close(FileHandle handle) override {
    // The real close runs even when this step is to fail, so the host's file does not stay open
    // behind the made-up status.
    const IoStatus real = inner_.Close(handle);
    return step_ == Step::kClose ? status_ : real;
  }

 private:
  HostFileSystem inner_;
  Step step_;
  IoStatus status_;
};

TEST(MachineFiles, AWrappedFileSystemFailsExactlyTheChosenStep) {
  using Step = FailingStep::Step;
  TempDir dir;
  const std::string path = dir.File("exe", 64);
  for (const Step failing : {Step::kOpen, Step::kSize, Step::kSeek, Step::kRead, Step::kClose}) {
    MachineConfig config;
    config.files = std::make_shared<FailingStep>(failing, IoStatus::kDiskReadError);
    Machine m(config);
    std::vector<IoStatus> statuses;
    FileHandle file;
    statuses.push_back(m.FileOpen(path, FileMode::kReadOnly, &file));
    // After a failed open there is no handle to go on with, so statuses keeps one entry, index 0,
    // which is kOpen.
    if (statuses.back() == IoStatus::kOk) {
      int64_t size = 0;
      std::vector<uint8_t> bytes(8);
      statuses.push_back(m.FileSize(file, &size));
      statuses.push_back(m.FileSeek(file, 8));
      statuses.push_back(m.FileRead(file, bytes));
      statuses.push_back(m.FileClose(file));
    }
    for (size_t step = 0; step < statuses.size(); ++step) {
      // With kRead chosen, value 3, only statuses[3] may differ from kOk; a failure that spread to
      // the close at index 4 would be caught too.
      const bool should_fail = step == static_cast<size_t>(failing);
      EXPECT_EQ(statuses[step] != IoStatus::kOk, should_fail)
          << "failing step " << int(failing) << ", step " << step;
    }
  }
}

TEST(MachineFiles, ExecutablePathIsTheConfiguredOneOrTheHostsOwn) {
  MachineConfig config;
  config.executable_path = "/opt/intro/KYRN.EXE";
  // The configured path comes back as it was given; the test creates no such file.
  EXPECT_EQ(Machine(host::OnThisHost(config)).ExecutablePath(), "/opt/intro/KYRN.EXE");
  const std::string own = Machine(host::OnThisHost()).ExecutablePath();
  EXPECT_TRUE(std::filesystem::exists(own)) << own;
}

TEST(MachineFiles, APcWithoutFilesOpensNothing) {
  TempDir dir;
  const std::string path = dir.File("exe", 64);
  // A Machine with a default config finds nothing even though the file is there on the host.
  Machine m;
  FileHandle file;
  EXPECT_EQ(m.FileOpen(path, FileMode::kReadOnly, &file), IoStatus::kFileNotFound);
  EXPECT_EQ(m.ExecutablePath(), "");
}

}  // namespace
}  // namespace platform
