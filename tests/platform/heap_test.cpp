// The run time's heap: limits, rounding, first fit with merging, MaxAvail, and the fatal path
// (exit code 203, one report line, the exit procedures still run).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/machine.h"

namespace platform {
namespace {

// The direct tests call Allocate and Free on a Heap and check its state through MemAvail, the sum
// of the free space, and MaxAvail, the largest single free block. The fatal tests go through a
// Machine, where a request that cannot be met ends Run and a wrong FreeMem kills the process.
// Tests build their own heap or machine, so none depends on another.
TEST(Heap, FirstFitWithRoundingAndMerging) {
  Heap heap(1'000);  // 125 granules of 8 bytes
  EXPECT_EQ(heap.MaxAvail(), 1'000u);
  uint8_t* a = heap.Allocate(1);    // 8
  uint8_t* b = heap.Allocate(100);  // 104
  uint8_t* c = heap.Allocate(8);    // 8
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(heap.MaxAvail(), 1'000u - 120);
  EXPECT_EQ(heap.Free(b, 100), Heap::FreeResult::kOk);
  EXPECT_EQ(heap.MaxAvail(), 880u);  // the hole of 104 is smaller than the tail
  // The tail's 880 plus the hole's 104.
  EXPECT_EQ(heap.MemAvail(), 984u);
  uint8_t* d = heap.Allocate(104);  // first fit: into the hole
  EXPECT_EQ(heap.MemAvail(), 880u);
  // 97 rounds up to 104, the 13 granules that d holds, so the size matches.
  EXPECT_EQ(heap.Free(d, 97), Heap::FreeResult::kOk);  // same rounded size
  // Joins a's 8 bytes to the hole of 104; c still parts them from the tail.
  EXPECT_EQ(heap.Free(a, 1), Heap::FreeResult::kOk);
  EXPECT_EQ(heap.Free(c, 8), Heap::FreeResult::kOk);  // merges hole, c and tail
  EXPECT_EQ(heap.MaxAvail(), 1'000u);
}

TEST(Heap, BlocksAreZeroFilledAndSeparate) {
  Heap heap(200'000);
  uint8_t* a = heap.Allocate(65'528);
  uint8_t* b = heap.Allocate(65'528);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[65'527], 0);
  // The last byte of a: if the blocks overlapped there, b[0] would change.
  a[65'527] = 1;
  EXPECT_EQ(b[0], 0);
}

TEST(Heap, LimitsOfARequest) {
  struct Case {
    uint32_t capacity, size;
    bool granted;
  };
  // 64'001 rounds up to 64'008 and no longer fits in 64'000, and a capacity of 7 holds no whole
  // granule. 65'529 fails with room to spare, as 65'528 is the most one request may ask.
  const Case cases[] = {
      {100'000, 0, false},     {100'000, 1, true},
      {100'000, 65'528, true}, {100'000, 65'529, false},
      {64'000, 64'000, true},  {64'000, 64'001, false},
      {7, 1, false},           {8, 8, true},
  };
  for (const Case& c : cases) {
    Heap heap(c.capacity);
    EXPECT_EQ(heap.Allocate(c.size) != nullptr, c.granted) << c.capacity << " " << c.size;
  }
}

TEST(Heap, FreeResults) {
  Heap heap(1'000);
  uint8_t* a = heap.Allocate(16);
  uint8_t stranger = 0;
  EXPECT_EQ(heap.Free(&stranger, 16), Heap::FreeResult::kNotABlock);
  // 24 rounds to three granules where the block has two. The refused call must leave the block
  // allocated, or the next Free would fail.
  EXPECT_EQ(heap.Free(a, 24), Heap::FreeResult::kWrongSize);
  EXPECT_EQ(heap.Free(a, 16), Heap::FreeResult::kOk);
  EXPECT_EQ(heap.Free(a, 16), Heap::FreeResult::kNotABlock);  // twice
}

TEST(HeapFatalPath, ExhaustedHeapEndsWith203AfterTheExitProcedures) {
  std::vector<std::string> reports;
  MachineConfig config;
  config.heap_size = 100'000;
  config.error_output = [&](std::string_view line) { reports.emplace_back(line); };
  Machine m(config);
  std::vector<std::string> events;
  bool returned = false;
  const int code = m.Run([&] {
    m.SetExitProc(m.RegisterRoutine([&] { events.push_back("exit procedure"); }));
    m.GetMem(64'000);
    events.push_back("first block");
    // Only 36'000 bytes are left, so this call must not come back.
    m.GetMem(64'000);
    returned = true;
  });
  EXPECT_EQ(code, 203);
  EXPECT_FALSE(returned);
  EXPECT_EQ(events, (std::vector<std::string>{"first block", "exit procedure"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Runtime error 203"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0].find('\n'), std::string::npos);
  EXPECT_TRUE(m.ExitProceduresRan());
}

TEST(HeapFatalPath, RequestsOutsideTheBlockLimitsAreFatalToo) {
  for (uint32_t size : {0u, 65'529u}) {
    MachineConfig config;
    config.error_output = [](std::string_view) {};
    Machine m(config);
    EXPECT_EQ(m.Run([&] { m.GetMem(size); }), 203) << size;
  }
}

TEST(HeapDeathTest, FreeingWhatWasNotHandedOutIsAMachineFault) {
  Machine m;
  uint8_t stranger[16];
  // EXPECT_DEATH runs its statement in a child process, so m stays usable for the next check.
  EXPECT_DEATH(m.FreeMem(stranger, 16), "which the heap did not hand out");
  uint8_t* block = m.GetMem(16);
  EXPECT_DEATH(m.FreeMem(block, 32), "not the size it was allocated with");
}

#if defined(__SANITIZE_ADDRESS__)
TEST(HeapDeathTest, AddressSanitizerSeesAnOverrunAndAUseAfterFree) {
  Machine m;
  // Offset 100 is past the request but inside the 104 bytes it rounds to, so the guard has to
  // follow the requested size.
  EXPECT_DEATH(
      {
        uint8_t* block = m.GetMem(100);
        block[100] = 1;
      },
      "heap-buffer-overflow");
  EXPECT_DEATH(
      {
        uint8_t* block = m.GetMem(100);
        m.FreeMem(block, 100);
        block[0] = 1;
      },
      "heap-use-after-free");
}
#endif

}  // namespace
}  // namespace platform
