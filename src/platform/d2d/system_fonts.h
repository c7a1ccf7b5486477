#pragma once
// The installed fonts, found by family name through fontconfig.
#include <cstdint>
#include <string>

namespace Platform::Glyph {

struct FontLocation {
  std::string path;  // the font file
  std::uint32_t index = 0;  // the face within a collection
  std::int32_t weight = 400;  // OpenType weight, 1 ... 999
  bool italic = false;
};

// The face of an installed family (UTF-8 name) that best matches weight
// and slant; false when no installed family has that name (compared
// ignoring case).
bool findSystemFont(const std::string& family, std::int32_t weight, bool italic, FontLocation* location);
// The regular face of the first installed family, for when nothing else is
// found; false when the machine has no fonts at all.
bool firstSystemFont(FontLocation* location);

}  // namespace Platform::Glyph
