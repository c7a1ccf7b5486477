#pragma once
// Text of the user interface: text formats (made from the same font faces
// as the text object's glyphs, font_face.h) and layouts, the ten named
// formats of the resource service and the two fonts of native controls.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "media/com_resource.h"
#include "platform/d2d/dwrite.h"

namespace Resource {

namespace DWrite = Platform::DWrite;

class TextFormat {
 public:
  TextFormat() = default;
  explicit TextFormat(Media::ComResource<DWrite::TextFormat>::Generator generator);
  ~TextFormat();
  TextFormat(const TextFormat&) = delete;
  TextFormat& operator=(const TextFormat&) = delete;

  // Regular, unwrapped text of the family at a size in pixels, in the face
  // that Resource::FontFace resolves for that name.
  static std::shared_ptr<DWrite::TextFormat> create(const std::wstring& family, float size);
  // A "Font" key of "style.conf": "size" or "size,family".
  static std::shared_ptr<DWrite::TextFormat> createFromStyle(const char* key);

  DWrite::TextFormat& get();
  // One line's height, measured once.
  float getHeight();
  std::wstring getName();
  DWrite::InlineObject* getTrimmingSign();

  Media::ComResource<DWrite::TextFormat> format;
  float height = 0;
  std::shared_ptr<DWrite::InlineObject> trimmingSign;
};

class TextLayout {
 public:
  // Length 0 means up to the end of the text.
  static std::shared_ptr<DWrite::TextLayout> create(DWrite::TextFormat& format, const std::wstring& text,
                                                    std::size_t length = 0);
  DWrite::TextMetrics getMetrics();
  // The laid-out text's extent, rounded up to whole pixels.
  struct Size {
    std::int32_t width = 0, height = 0;
  };
  Size getSize();

  Media::ComResource<DWrite::TextLayout> layout;
};

// The formats of the user interface, made on first use.
class TextFormatList {
 public:
  enum Index { Control, Small, EditControl, LayerObject, PreviewTime, TimeGauge, LevelMeter, Footer, TextEdit, Log, Count };
  TextFormatList();
  TextFormat& operator[](std::size_t index) { return formats[index]; }

  std::array<TextFormat, Count> formats;
};

// The fonts given to native controls, both from "Control".
class GdiFontList {
 public:
  struct Font {
    std::wstring face;
    std::int32_t height = 0;  // negative: character height in pixels
    std::int32_t weight = 400;
  };
  GdiFontList();
  Font normal;
  Font bold;
};

}  // namespace Resource
