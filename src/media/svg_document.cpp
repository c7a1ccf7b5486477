#include "media/svg_document.h"

#include <cstdint>

#include "media/gpu_surface.h"
#include "system/code_budget.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/text.h"

namespace Media {
namespace {

namespace D2d = Platform::D2d;

// A figure file larger than this is no figure; devices and pipes never are.
constexpr std::uint64_t kMaxSvgFileBytes = std::uint64_t{64} << 20;

std::string readBytes(const std::wstring& file) {
  std::string bytes;
  if (!System::readFileBytes(file, bytes, kMaxSvgFileBytes)) {
    throw System::makeHresultException("SHCreateStreamOnFileEx", "Media::SvgDocument::SvgDocument",
                                       Platform::hresultFromWin32(Platform::ERROR_FILE_NOT_FOUND));
  }
  return bytes;
}

// Calls f on the element and then on each descendant, depth first.
template <typename F>
bool eachChild(D2d::SvgElement& element, const char* place, F&& f) {
  std::shared_ptr<D2d::SvgElement> child;
  System::checkHresult(element.getFirstChild(&child), "element->GetFirstChild", place);
  while (child) {
    if (!f(*child)) return false;
    std::shared_ptr<D2d::SvgElement> next;
    System::checkHresult(element.getNextChild(*child, &next), "element->GetNextChild", place);
    child = std::move(next);
  }
  return true;
}

}  // namespace

bool isSvgFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"svg"; }

SvgDocument::SvgDocument(const std::wstring& file) {
  constexpr const char* kPlace = "Media::SvgDocument::SvgDocument";
  const std::string bytes = readBytes(file);
  Direct3DService* d3d = Direct3DService::Get();
  if (d3d == nullptr || !d3d->d2dContext) {
    throw System::makeHresultException("Direct3DService::Get().d2dContext->CreateSvgDocument", kPlace,
                                       D2d::D2DERR_NOT_INITIALIZED);
  }
  System::checkHresult(d3d->d2dContext->createSvgDocument(bytes, {1, 1}, &document),
                       "Direct3DService::Get().d2dContext->CreateSvgDocument", kPlace);
  std::shared_ptr<D2d::SvgElement> root = document->getRoot();
  D2d::ColorF recorded{0, 0, 0, 0};
  monochrome = checkMonochrome(*root, recorded);
  if (recorded.a == 0)
    System::checkHresult(root->setColor(L"fill", {1, 1, 1, 1}), "element->SetAttributeValue", kPlace);
  sized = root->isAttributeSpecified(L"width") || root->isAttributeSpecified(L"height");
}

bool SvgDocument::checkMonochrome(D2d::SvgElement& element, D2d::ColorF& recorded) {
  constexpr const char* kPlace = "Media::SvgDocument::checkMonochrome";
  if (element.isAttributeSpecified(L"fill")) {
    D2d::SvgPaint paint;
    System::checkHresult(element.getPaint(L"fill", &paint), "element->GetAttributeValue", kPlace);
    if (paint.type == D2d::SvgPaintType::Color &&
        (paint.color.r != recorded.r || paint.color.g != recorded.g || paint.color.b != recorded.b)) {
      if (recorded.a > 0) return false;
      recorded = paint.color;
    }
  }
  return eachChild(element, kPlace, [&](D2d::SvgElement& child) { return checkMonochrome(child, recorded); });
}

void SvgDocument::setColor(D2d::SvgElement& element, const System::RGBA& color) {
  constexpr const char* kPlace = "Media::SvgDocument::setColor";
  if (element.isAttributeSpecified(L"fill")) {
    D2d::SvgPaint paint;
    System::checkHresult(element.getPaint(L"fill", &paint), "element->GetAttributeValue", kPlace);
    if (paint.type == D2d::SvgPaintType::Color)
      System::checkHresult(element.setColor(L"fill", {color.r, color.g, color.b, paint.color.a}), "paint->SetColor",
                           kPlace);
  }
  eachChild(element, kPlace, [&](D2d::SvgElement& child) {
    setColor(child, color);
    return true;
  });
}

void SvgDocument::setSize(float width, float height) {
  constexpr const char* kPlace = "Media::SvgDocument::setSize";
  std::shared_ptr<D2d::SvgElement> root = document->getRoot();
  System::checkHresult(root->setFloat(L"width", width), "element->SetAttributeValue", kPlace);
  System::checkHresult(root->setFloat(L"height", height), "element->SetAttributeValue", kPlace);
}

std::unique_ptr<ResourceBuffer> SvgDocument::createResourceBuffer(const std::wstring& file, std::uint32_t width,
                                                                  std::uint32_t height, const System::RGBA& color,
                                                                  Gpu::Format format) {
  auto image = std::make_unique<ResourceBuffer>(width, height, format);
  const D2d::ColorF transparent{0, 0, 0, 0};
  SurfaceDraw draw(*image, &transparent);
  try {
    SvgDocument svg(file);
    if (svg.monochrome) setColor(*svg.document->getRoot(), color);
    if (svg.sized) svg.setSize(static_cast<float>(width), static_cast<float>(height));
    System::checkHresult(svg.document->setViewportSize({static_cast<float>(width), static_cast<float>(height)}),
                         "document->SetViewportSize", "Media::SvgDocument::createResourceBuffer");
    // The figure gives way between two of its draws: a render that an edit
    // interrupts stops there, and has no image.
    if (draw.context().drawSvgDocument(*svg.document, [] { return System::CodeBudget::currentInterrupted(); })) {
      draw.end();
      return nullptr;
    }
  } catch (const std::exception&) {
    draw.end();
    return nullptr;
  }
  if (Platform::failed(draw.end())) return nullptr;
  return image;
}

bool SvgDocument::canLoadFile(const std::wstring& path) {
  try {
    SvgDocument svg(path);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace Media
