// The last-level cache that the memory bandwidth is measured beyond, read
// where the machine gives it: many virtual machines, this one among them,
// list no cache in sysfs.
#include <gtest/gtest.h>

#include "memcpy_rate.h"

namespace {

TEST(CacheSizeTest, TheLastLevelCacheIsReadWithWhereItCameFrom) {
  const CacheSize cache = lastLevelCache();
  // Larger than any first-level cache.
  EXPECT_GT(cache.bytes, std::size_t{1} << 20) << cache.source;
  EXPECT_FALSE(cache.source.empty());
  EXPECT_GE(mainMemoryBufferBytes(cache), 4 * cache.bytes);
  // The processor's own description agrees with the C library's.
  const CacheSize library = sysconfCache(), processor = cpuidCache();
  if (library.bytes > 0 && processor.bytes > 0) {
    EXPECT_EQ(library.bytes, processor.bytes) << processor.source;
  }
}

}  // namespace
