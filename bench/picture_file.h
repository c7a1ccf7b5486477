#pragma once
// A picture of composition.h as a PNG file, made by FFmpeg from its bytes:
// what the peers and the program itself read.
#include <filesystem>
#include <string>

#include "composition.h"
#include "support/test_support.h"

inline void writePng(const Composition::Picture& picture, const std::filesystem::path& png) {
  const std::filesystem::path raw = png.string() + ".rgba";
  TestSupport::writeFile(raw, std::string(picture.rgba.begin(), picture.rgba.end()));
  TestSupport::runFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                          std::to_string(picture.width) + "x" + std::to_string(picture.height), "-i", raw.string(),
                          "-frames:v", "1", png.string()});
  std::filesystem::remove(raw);
}
