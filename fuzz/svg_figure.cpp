// Reads the input as an SVG figure and draws it as the figure list does:
// recoloured when its fills share one colour, resized, drawn into a small
// image (on the CPU; the program then uploads it). Whatever the bytes, the
// document must be refused or drawn without faults or hangs.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "media/svg_document.h"
#include "platform/d2d/d2d.h"
#include "platform/ui/application.h"

namespace {

namespace D2d = Platform::D2d;

constexpr std::uint32_t kPixels = 48;
constexpr float kSide = kPixels;

D2d::RenderTarget& target() {
  static std::shared_ptr<D2d::RenderTarget> made = [] {
    // Text in a figure lays out with the application's fonts, as in the program.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static Platform::Ui::Application application;
    std::shared_ptr<D2d::RenderTarget> target;
    if (Platform::failed(D2d::RenderTarget::createOnNewBitmap(
            kPixels, kPixels, {D2d::FORMAT_B8G8R8A8_UNORM, D2d::AlphaMode::Premultiplied}, &target))) {
      std::abort();
    }
    return target;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  D2d::RenderTarget& canvas = target();
  std::shared_ptr<D2d::SvgDocument> document;
  if (Platform::failed(canvas.createSvgDocument(std::string(reinterpret_cast<const char*>(data), size), {1, 1},
                                                &document))) {
    return 0;
  }
  try {
    std::shared_ptr<D2d::SvgElement> root = document->getRoot();
    D2d::ColorF recorded{0, 0, 0, 0};
    const bool monochrome = Media::SvgDocument::checkMonochrome(*root, recorded);
    if (recorded.a == 0) root->setColor(L"fill", {1, 1, 1, 1});
    if (monochrome) Media::SvgDocument::setColor(*root, {0.25f, 0.5f, 0.75f, 1});
    if (root->isAttributeSpecified(L"width") || root->isAttributeSpecified(L"height")) {
      root->setFloat(L"width", kSide);
      root->setFloat(L"height", kSide);
    }
  } catch (const std::exception&) {
    return 0;  // a fill that is not a paint: the figure is not drawn
  }
  document->setViewportSize({kSide, kSide});
  canvas.beginDraw();
  canvas.drawSvgDocument(*document);
  canvas.endDraw();
  return 0;
}
