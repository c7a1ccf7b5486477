#include "media/figure_list.h"

#include <algorithm>

#include "media/gpu_surface.h"
#include "media/neighbours.h"
#include "media/stroke_styles.h"
#include "media/svg_document.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/text.h"

namespace Resource {
namespace {

constexpr float kMaskLineWidth = 65536.0f;

}  // namespace

std::vector<std::wstring> findFilesSorted(const std::wstring& folderVariable, const std::wstring& pattern) {
  std::wstring folder = folderVariable;
  System::FileName::expandVariable(folder);
  std::vector<std::wstring> files;
  for (const System::FileEntry& entry : System::File::findFiles(folder + L"/" + pattern, folder)) files.push_back(entry.path);
  std::sort(files.begin(), files.end(),
            [](const std::wstring& a, const std::wstring& b) { return System::toUtf16(a) < System::toUtf16(b); });
  return files;
}

std::unique_ptr<Media::ResourceBuffer> FigureItem::createImage(const FrameSize& frame, std::int32_t width,
                                                               std::int32_t height, const System::RGBA& color,
                                                               float lineWidth, bool roundCorners,
                                                               Media::Gpu::Format format) const {
  if (kind == Background) {
    width = static_cast<std::int32_t>(frame.width);
    height = static_cast<std::int32_t>(frame.height);
  }
  // A negative size is no size.
  if (width <= 0 || height <= 0) return nullptr;
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  if (path == nullptr) return Media::SvgDocument::createResourceBuffer(file, w, h, color, format);

  auto image = std::make_unique<Media::ResourceBuffer>(w, h, format);
  if ((kind == Background || kind == Square) && (2 * lineWidth >= width || 2 * lineWidth >= height)) {
    // Images hold premultiplied colour.
    Media::clearImage(*image, {color.r * color.a, color.g * color.a, color.b * color.a, color.a});
    return image;
  }
  const Platform::D2d::ColorF transparent{0, 0, 0, 0};
  Media::SurfaceDraw draw(*image, &transparent);
  Platform::D2d::DeviceContext& context = draw.context();
  const auto brush = ColorBrush::create(context, color);
  float W = static_cast<float>(width), H = static_cast<float>(height);
  float o = 0;
  if (kind == Circle) {
    W -= 1;
    H -= 1;
    o = 0.5f;
  }
  const float s = path->strokeScale;
  bool outlined = false;
  if (s > 0) {
    const float m = std::min(s * W, s * H);
    if (roundCorners || 2 * lineWidth < m) {
      const float lw = std::min(lineWidth, m);
      const float f = lw / s;
      const auto geometry = path->createPathGeometry(f / 2 + o, f / 2 + o, W - f, H - f);
      StrokeStyleList* styles = Media::neighbours().drawing.strokeStyles;
      const Platform::D2d::StrokeStyle* style = roundCorners && styles != nullptr ? styles->get(2) : nullptr;
      context.drawGeometry(*geometry, *brush, lw, style);
      outlined = true;
    }
  }
  if (!outlined) {
    const auto geometry = path->createPathGeometry(o, o, W, H);
    context.fillGeometry(*geometry, *brush, nullptr);
  }
  System::checkHresult(draw.end(), "context->EndDraw", "Resource::FigureItem::createImage");
  return image;
}

FigureList::FigureList(const FigurePathList& paths) : names_(Effect::EffectItemSelect::SharedList::create()) {
  const struct {
    const wchar_t* name;
    std::uint32_t kind;
    FigurePathList::Index path;
  } builtins[] = {
      {L"背景", FigureItem::Background, FigurePathList::Square}, {L"円", FigureItem::Circle, FigurePathList::Circle},
      {L"四角形", FigureItem::Square, FigurePathList::Square},   {L"三角形", FigureItem::Path, FigurePathList::Triangle},
      {L"五角形", FigureItem::Path, FigurePathList::Pentagon},   {L"六角形", FigureItem::Path, FigurePathList::Hexagon},
      {L"星型", FigureItem::Path, FigurePathList::Star},         {L"ハート", FigureItem::Path, FigurePathList::Heart},
  };
  for (const auto& builtin : builtins) {
    FigureItem item;
    item.name = builtin.name;
    item.kind = builtin.kind;
    item.path = &paths.paths[builtin.path];
    items_.push_back(std::move(item));
  }
  for (const std::wstring& file : findFilesSorted(L"%Figure%", L"*.svg")) {
    FigureItem item;
    item.name = System::FileName::getBaseName(file);
    item.file = file;
    items_.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < items_.size(); ++i) names_->add(static_cast<std::int32_t>(i), items_[i].name);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureImage(std::int32_t index, const FrameSize& frame,
                                                                     std::int32_t width, std::int32_t height,
                                                                     const System::RGBA& color, float lineWidth,
                                                                     bool roundCorners) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
  return items_[index].createImage(frame, width, height, color, lineWidth, roundCorners, Media::Gpu::FORMAT_UNKNOWN);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createMaskImage(std::int32_t index, const FrameSize& frame,
                                                                   std::int32_t width, std::int32_t height) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
  return items_[index].createImage(frame, width, height, {0, 0, 0, 1}, kMaskLineWidth, false,
                                   Media::Direct3DService::Get()->maskFormat);
}

}  // namespace Resource
