// The content digests: SHA-256 against the standard's own examples, fed in
// pieces that cross its 64-byte blocks, and a file against sha256sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"
#include "system/digest.h"

namespace {

TEST(Digest, MatchesTheStandardExamplesHoweverTheBytesArrive) {
  const std::string million(1000000, 'a');
  const struct {
    std::string message;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(System::toHex(System::sha256(c.message)), c.hex);
    // Pieces of 1, 63, 64 and 65 bytes in turn.
    System::Sha256 hash;
    const std::size_t steps[] = {1, 63, 64, 65};
    for (std::size_t at = 0, n = 0; at < c.message.size(); at += steps[n++ % 4])
      hash.add(std::string_view(c.message).substr(at, steps[n % 4]));
    EXPECT_EQ(System::toHex(hash.finish()), c.hex);
    System::Digest back{};
    EXPECT_TRUE(System::fromHex(c.hex, back));
    EXPECT_EQ(System::toHex(back), c.hex);
  }
  System::Digest unused{};
  for (const char* bad : {"", "abc", "zz", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85g"})
    EXPECT_FALSE(System::fromHex(bad, unused)) << bad;
}

TEST(Digest, OfAFileIsWhatSha256sumReads) {
  TestSupport::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 31 % 256);
  TestSupport::writeFile(dir / "module.tvi2", bytes);
  std::string expected(64, '?');
  FILE* tool = ::popen(("sha256sum '" + (dir / "module.tvi2").string() + "'").c_str(), "r");
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(std::fread(expected.data(), 1, expected.size(), tool), expected.size());
  ::pclose(tool);
  System::Digest digest{};
  ASSERT_TRUE(System::fileDigest((dir / "module.tvi2").wstring(), digest));
  EXPECT_EQ(System::toHex(digest), expected);
  EXPECT_FALSE(System::fileDigest((dir / "missing").wstring(), digest));
  EXPECT_FALSE(System::fileDigest(dir.path().wstring(), digest)) << "a folder has no content to trust";
}

}  // namespace
