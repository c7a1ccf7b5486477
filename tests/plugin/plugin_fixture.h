#pragma once
// Shared helpers of the plugin tests: files in a temporary folder, pixels of
// images and samples of audio blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "media_files.h"
#include "support/test_support.h"

namespace PluginTest {

class FileTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file of the temporary folder; returns its path.
  std::wstring write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    TestSupport::writeFile(path, bytes);
    return path.wstring();
  }

  TestSupport::TempDir dir_;
};

// Bottom-up rows padded to 4 bytes, as a DIB stores them.
inline std::string dibBytes(const std::vector<std::string>& topDownRows) {
  std::string out;
  for (auto row = topDownRows.rbegin(); row != topDownRows.rend(); ++row) {
    std::string padded = *row;
    padded.resize((padded.size() + 3) & ~std::size_t{3}, '\0');
    out += padded;
  }
  return out;
}

// The 4 bytes of pixel (x, y) of a 4-byte-per-pixel image.
inline std::string pixel(const Media::ImageBuffer& image, std::uint32_t x, std::uint32_t y) {
  return std::string(reinterpret_cast<const char*>(image.row(y) + x * 4), 4);
}

inline std::string bgrx(const std::string& row, std::size_t x) { return row.substr(x * 3, 3) + std::string(1, '\0'); }

}  // namespace PluginTest
