// Build-time helper of tavren_shaders(): adds the declared signature of a
// vertex or pixel shader (read from its preprocessed HLSL) to the SPIR-V
// that glslc made, as the run-time compiler does.
//   tavren_shader_signature <preprocessed.hlsl> <entry> <in.spv> <out.spv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/signature.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <preprocessed.hlsl> <entry> <in.spv> <out.spv>\n", argv[0]);
    return 2;
  }
  std::ifstream sourceFile(argv[1], std::ios::binary);
  std::ostringstream source;
  source << sourceFile.rdbuf();
  std::ifstream spvFile(argv[3], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(spvFile)), std::istreambuf_iterator<char>());
  if (!sourceFile || bytes.empty() || bytes.size() % 4 != 0) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[3]);
    return 1;
  }
  std::vector<std::uint32_t> code(bytes.size() / 4);
  std::memcpy(code.data(), bytes.data(), bytes.size());
  const auto signature = Platform::Gpu::parseSignature(source.str(), argv[2]);
  if (!signature) {
    std::fprintf(stderr, "%s: cannot read the signature of %s in %s\n", argv[0], argv[2], argv[1]);
    return 1;
  }
  code = Platform::Gpu::embedSignature(code, *signature);
  std::ofstream out(argv[4], std::ios::binary);
  out.write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size() * 4));
  return out ? 0 : 1;
}
