// A hit costs no heap block: lookups go through key views, never copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "cache/cache_key.h"
#include "cache/preload_cache.h"
#include "support/counting_new.h"

using Cache::CacheKey;
using Cache::CacheKeyView;

TEST(PreLoadCacheCost, HitsAllocateNothing) {
  struct Blob {};
  System::PreLoadCache<CacheKey, Blob> cache(16);
  cache.setLimit(1 << 20);
  const std::wstring path = L"C:/media/a movie with a long name.mp4";
  for (int i = 0; i < 64; ++i) cache.store(CacheKeyView{path, i}, std::make_shared<Blob>(), 1);
  const CacheKey owned{path, 5};
  const long before = TestSupport::heapBlockCount();
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(cache.peek({path, i}));
    EXPECT_TRUE(cache.get({path, 63 - i}, {}));
  }
  EXPECT_TRUE(cache.peek(owned));
  EXPECT_EQ(TestSupport::heapBlockCount(), before);
}

// The tables' hash spreads the frames of one file and the files of one
// frame: no bucket of a table holding them gathers more than a few.
TEST(PreLoadCacheCost, KeysSpreadOverTheTable) {
  std::unordered_map<CacheKey, int, CacheKey::Hasher, CacheKey::Equal> table;
  for (int file = 0; file < 16; ++file) {
    const std::wstring path = file % 4 == 3 ? L"*" + std::to_wstring(file) : L"C:/media/clip" + std::to_wstring(file) + L".mp4";
    for (int index = -8; index < 1024; ++index) table.emplace(CacheKey{path, index}, index);
  }
  std::size_t worst = 0;
  for (std::size_t b = 0; b < table.bucket_count(); ++b) worst = std::max(worst, table.bucket_size(b));
  EXPECT_LE(worst, 10u);
  EXPECT_EQ(CacheKey::Hasher{}(CacheKey{L"a.mp4", 3}), CacheKey::Hasher{}(CacheKeyView{L"a.mp4", 3}));
}
