// Global memory: handles from a table, lock counts, zero-init, and handles that name nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/linux/win32_hooks.h"

namespace {

namespace win32 = Pictavo::Win32;

// Every test must leave the live-block count where it found it.
class GlobalMemoryTest : public ::testing::Test {
 protected:
  // The count is compared with this starting value and not with zero, so blocks held elsewhere in
  // the process do not fail a test.
  void SetUp() override { FLive = win32::LiveGlobalBlocks(); }
  void TearDown() override { EXPECT_EQ(win32::LiveGlobalBlocks(), FLive) << "a test leaked a block"; }

 private:
  std::size_t FLive = 0;
};

TEST_F(GlobalMemoryTest, BlocksHaveTheirSizeAndZeroedContentWhenAsked) {
  const struct {
    UINT flags;
    SIZE_T size;
    bool zeroed;
  } cases[] = {
      {GHND, 64, true}, {GPTR, 17, true}, {GMEM_MOVEABLE, 64, false}, {GMEM_FIXED, 3, false}, {GHND, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " size " << c.size);
    const HGLOBAL block = GlobalAlloc(c.flags, c.size);
    // Later calls use this handle, so a failed allocation (0) has to end the test here. Values
    // from 1 to 31 are refused as well.
    ASSERT_GE(block, 32u);
    EXPECT_EQ(GlobalSize(block), c.size);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr) << "even a zero-byte block has an address";
    const bool allZero = std::all_of(bytes, bytes + c.size, [](unsigned char b) { return b == 0; });
    // all_of is true for an empty range, so a zero-byte block would say nothing about zeroing.
    if (c.size > 0) {
      // With zeroed false, at least one byte must be nonzero. Fresh heap memory that merely
      // happens to be zero would fail here, so GlobalAlloc has to fill such blocks itself.
      EXPECT_EQ(allZero, c.zeroed) << "blocks without GMEM_ZEROINIT are not zeroed";
    }
    std::memset(bytes, 0x5A, c.size);  // the whole size is writable
    // FALSE is the good result: the count went from 1 to 0, so the block is no longer locked.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), 0u);
  }
}

TEST_F(GlobalMemoryTest, LocksAreCountedAndTheAddressStaysTheSame) {
  const HGLOBAL block = GlobalAlloc(GHND, 32);
  void* first = GlobalLock(block);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalLock(block), first);
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  // A nonzero error is planted first, so ERROR_SUCCESS below can come only from GlobalUnlock
  // clearing it. The count runs 2, 1 (TRUE), 0 (FALSE, no error), and one more unlock gives FALSE
  // with ERROR_NOT_LOCKED.
  SetLastError(ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "unlocked now: FALSE without an error";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalLock(block), first);
  EXPECT_EQ(GlobalFree(block), 0u) << "a locked block is freed all the same";
}

TEST_F(GlobalMemoryTest, UnknownAndFreedHandlesFailWithoutTouchingLiveBlocks) {
  const HGLOBAL freed = GlobalAlloc(GHND, 16);
  ASSERT_EQ(GlobalFree(freed), 0u);
  const HGLOBAL live = GlobalAlloc(GHND, 16);
  // If the value were reused, the loop below would unlock and free the live block through the
  // stale handle.
  ASSERT_NE(live, freed) << "a freed handle value is not handed out again at once";
  auto* bytes = static_cast<unsigned char*>(GlobalLock(live));
  ASSERT_NE(bytes, nullptr);
  bytes[0] = 0x11;

  for (const HGLOBAL bad : {freed, HGLOBAL{1}, HGLOBAL{31}, HGLOBAL{0xFFFFFFF0u}}) {
    SCOPED_TRACE(bad);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFree(bad), bad) << "failure returns the handle";
  }
  // The live block kept its content and its single lock.
  EXPECT_EQ(bytes[0], 0x11);
  // The count must still be exactly 1. A stray extra lock would give TRUE here, and a stray unlock
  // would give ERROR_NOT_LOCKED on the next line.
  EXPECT_FALSE(GlobalUnlock(live));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(live), 0u);
  EXPECT_EQ(GlobalFree(0), 0u) << "freeing no handle does nothing";
}

TEST_F(GlobalMemoryTest, LiveBlocksAreCounted) {
  const std::size_t before = win32::LiveGlobalBlocks();
  std::vector<HGLOBAL> blocks;
  for (int i = 0; i < 5; ++i) blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
  EXPECT_EQ(win32::LiveGlobalBlocks(), before + 5);
  for (HGLOBAL block : blocks) EXPECT_EQ(GlobalFree(block), 0u);
  EXPECT_EQ(win32::LiveGlobalBlocks(), before);
}

TEST_F(GlobalMemoryTest, HandlesAbove2To31WorkAndTheCounterWrapsPastLiveOnes) {
  // Sets the value that the next GlobalAlloc tries first. With the top bit set, a handle that
  // passed through a signed type on its way would turn negative.
  win32::SetNextGlobalHandle(0x80000000u);
  const HGLOBAL high = GlobalAlloc(GHND, 4);
  EXPECT_EQ(high, 0x80000000u);
  ASSERT_NE(GlobalLock(high), nullptr);
  EXPECT_FALSE(GlobalUnlock(high));

  // The last value, then the counter starts again at 32, never below.
  win32::SetNextGlobalHandle(0xFFFFFFFFu);
  const HGLOBAL last = GlobalAlloc(GHND, 4);
  // Adding 1 to 0xFFFFFFFF gives 0 in 32 bits, which means failure, so the counter has to jump to
  // 32. The test accepts larger values because 32 itself may be in use.
  const HGLOBAL wrapped = GlobalAlloc(GHND, 4);
  EXPECT_EQ(last, 0xFFFFFFFFu);
  EXPECT_GE(wrapped, 32u);
  // A value still in use is skipped.
  win32::SetNextGlobalHandle(high);
  const HGLOBAL afterHigh = GlobalAlloc(GHND, 4);
  // 0x80000000 is still allocated, so the search moves on to 0x80000001.
  EXPECT_EQ(afterHigh, high + 1);
  for (HGLOBAL block : {high, last, wrapped, afterHigh}) EXPECT_EQ(GlobalFree(block), 0u);
  win32::SetNextGlobalHandle(0x00100000u);  // back to ordinary values for the other tests
}

TEST_F(GlobalMemoryTest, ImpossibleSizesFail) {
  for (const SIZE_T size : {SIZE_T{0x80000000u}, ~SIZE_T{0}}) {
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GHND, size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
}

TEST_F(GlobalMemoryTest, ThreadsGetDistinctHandles) {
  constexpr int kThreads = 4;
  constexpr int kBlocks = 200;
  // The outer vector gets its full size before any thread starts. Each thread appends to its own
  // element, so no lock is needed.
  std::vector<std::vector<HGLOBAL>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&handles, t] {
      for (int i = 0; i < kBlocks; ++i) {
        const HGLOBAL block = GlobalAlloc(GHND, 8);
        // A failed allocation or lock is not reported in the thread. Its handle is stored all the
        // same, and the main thread's ASSERT_NE on the lock catches it.
        if (auto* p = static_cast<int*>(GlobalLock(block))) {
          *p = t;
          GlobalUnlock(block);
        }
        handles[t].push_back(block);
      }
    });
  }
  // All 800 blocks are still live at this point, since freeing starts after the joins. A repeated
  // handle therefore cannot be explained by legitimate reuse.
  for (auto& thread : threads) thread.join();
  std::set<HGLOBAL> distinct;
  for (int t = 0; t < kThreads; ++t) {
    for (HGLOBAL block : handles[t]) {
      distinct.insert(block);
      auto* p = static_cast<int*>(GlobalLock(block));
      ASSERT_NE(p, nullptr);
      // A block shared by two threads could hold the other thread's number.
      EXPECT_EQ(*p, t);
      GlobalUnlock(block);
      EXPECT_EQ(GlobalFree(block), 0u);
    }
  }
  EXPECT_EQ(distinct.size(), std::size_t{kThreads * kBlocks});
}

}  // namespace
