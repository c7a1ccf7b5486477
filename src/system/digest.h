#pragma once
// SHA-256 content digests: what the trust list keeps of a module file or of
// the code a project carries, so that trust follows the content and not the
// name it is found under. Digests are stored as 64 lower-case hex digits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace System {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void add(const void* data, std::size_t size);
  void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
  // The digest of everything added; the object is spent afterwards.
  Digest finish();

 private:
  void block(const std::uint8_t* data);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

Digest sha256(std::string_view bytes);
std::string toHex(const Digest& digest);
// False for anything but 64 hex digits.
bool fromHex(std::string_view text, Digest& digest);
// The digest of a regular file's bytes; false when it cannot be read whole
// (see readFileBytes).
bool fileDigest(const std::wstring& path, Digest& digest);

// For hash tables of digests: the bytes are uniform already.
struct DigestHash {
  std::size_t operator()(const Digest& digest) const {
    std::size_t h;
    std::memcpy(&h, digest.data(), sizeof h);
    return h;
  }
};

}  // namespace System
