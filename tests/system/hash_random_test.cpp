// The deterministic random source against values computed independently.
#include <gtest/gtest.h>

#include "system/hash_random.h"

namespace {

TEST(HashRandom, StepsHashesAndUniformValuesAreFixed) {
  std::uint64_t a = 0xE6664C4F32C445C6;
  const std::uint64_t states[3] = {0xe8683e430d4620d0, 0xcaf3851f5c44d153, 0xc1864a115e866363};
  const float uniforms[3] = {0.14401069283485413f, 0.5676467418670654f, 0.6132827401161194f};
  for (int i = 0; i < 3; ++i) {
    a = System::HashRandom::next(a);
    EXPECT_EQ(a, states[i]);
    EXPECT_EQ(System::HashRandom::uniform(a), uniforms[i]);
  }
  // Signed seeds and indices are widened with their sign.
  EXPECT_EQ(System::HashRandom::hash(1, 2), 0x32f976452bafa366u);
  EXPECT_EQ(System::HashRandom::hash(-1, 5), 0xee74a0458f405c99u);
  EXPECT_EQ(System::HashRandom::hash(123456, -7), 0x883a98a1abedc92bu);
  // A sequence starts at hash(seed, 0).
  System::HashRandom sequence(1);
  EXPECT_EQ(sequence.state, System::HashRandom::hash(1, 0));
  EXPECT_EQ(sequence.draw(), System::HashRandom::next(System::HashRandom::hash(1, 0)));
  // The extremes of the uniform range.
  EXPECT_EQ(System::HashRandom::uniform(0), 0.0f);
  EXPECT_EQ(System::HashRandom::uniform(4294967296ULL), 1.0f);
  EXPECT_EQ(System::HashRandom::uniform(4294967297ULL), 0.0f);
}

}  // namespace
