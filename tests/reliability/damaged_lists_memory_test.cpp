// What reading a damaged list file allocates: in proportion to the file's
// size, never to the counts and lengths it claims. Every operator new of
// this program is counted (tests/support/test_allocator).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "address/address_set.h"
#include "address/list_file.h"
#include "damaged_lists.h"
#include "reliability_support.h"
#include "test_allocator.h"

namespace {

using namespace zofrin;
using namespace zofrin::test;

// The reader keeps an index, entries and text for what the bytes can hold:
// a few dozen bytes per byte of file at most, plus the first read buffer.
constexpr std::size_t kPerByte = 64;
constexpr std::size_t kFixed = 80 * 1024;

TEST(DamagedListsMemoryTest, ReadingAllocatesInProportionToTheFile) {
  TempDir dir;
  const std::string path = dir.File("damaged.lse");
  std::size_t files = 0;
  for (const DamagedList& file : AllDamagedListFiles()) {
    SCOPED_TRACE(file.name);
    const std::size_t bound = kPerByte * file.bytes.size() + kFixed;
    AddressSet set;
    const Allocations inMemory = CountAllocations([&] { (void)ReadListBytes(file.bytes, set); });
    EXPECT_LE(inMemory.total, bound);

    WriteBytes(path, file.bytes);
    AddressSet fromFile;
    const Allocations throughFile = CountAllocations([&] { (void)ReadListFile(path, fromFile); });
    EXPECT_LE(throughFile.total, bound);
    ++files;
  }
  std::printf("[          ] %zu files read with allocations counted\n", files);
}

TEST(DamagedListsMemoryTest, TenBytesClaimingFourBillionEntries) {
  const std::string bytes("\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0", 10);
  AddressSet set;
  ListFileError::Kind kind = ListFileError::Kind::kNone;
  const Allocations used = CountAllocations([&] { kind = ReadListBytes(bytes, set); });
  EXPECT_EQ(kind, ListFileError::Kind::kEndOfData);
  EXPECT_LE(used.total, 1024u) << "largest single allocation " << used.largest;
}

}  // namespace
