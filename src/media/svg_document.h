#pragma once
// SVG figures: a document loaded from a file, recoloured when all its fills
// share one colour, resized and drawn into a new GPU image.
#include <memory>
#include <string>

#include "media/gpu_image.h"
#include "platform/d2d/d2d.h"
#include "system/color.h"

namespace Media {

class SvgDocument {
 public:
  // Throws when the file cannot be read or is not an SVG document.
  explicit SvgDocument(const std::wstring& file);

  // Whether every colour fill under the element has one colour (RGB only);
  // records the first colour met in recorded.
  static bool checkMonochrome(Platform::D2d::SvgElement& element, Platform::D2d::ColorF& recorded);
  // Every colour fill under the element takes the colour's RGB.
  static void setColor(Platform::D2d::SvgElement& element, const System::RGBA& color);
  void setSize(float width, float height);

  // The file drawn at width × height; none when it cannot be drawn, or when
  // the render it is drawn for was interrupted by an edit meanwhile.
  static std::unique_ptr<ResourceBuffer> createResourceBuffer(const std::wstring& file, std::uint32_t width,
                                                              std::uint32_t height, const System::RGBA& color,
                                                              Gpu::Format format = Gpu::FORMAT_UNKNOWN);
  static bool canLoadFile(const std::wstring& path);

  std::shared_ptr<Platform::D2d::SvgDocument> document;
  bool monochrome = false;
  bool sized = false;
};

bool isSvgFile(const std::wstring& path);

}  // namespace Media
