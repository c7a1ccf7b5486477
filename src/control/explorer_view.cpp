#include "control/explorer_view.h"

#include <algorithm>
#include <array>
#include <cwctype>

#include "control/widget_paint.h"

namespace Control {
namespace {

bool knownMode(std::int32_t mode) { return mode >= FVM_ICON && mode <= FVM_CONTENT; }

}  // namespace

ExplorerLayout ExplorerLayout::make(std::int32_t mode, std::int32_t iconSize, std::int32_t rowHeight,
                                    std::int32_t width, std::int32_t height, std::int32_t detailsWidth) {
  ExplorerLayout layout;
  layout.mode = knownMode(mode) ? mode : FVM_DETAILS;
  const std::int32_t large = std::clamp(iconSize, kMinIcon, kMaxIcon);
  const std::int32_t row = std::max(rowHeight, kSmallIcon + 2);
  switch (layout.mode) {
    case FVM_SMALLICON:
    case FVM_LIST:
      layout.cellWidth = kNameCell;
      layout.cellHeight = row;
      layout.columnMajor = layout.mode == FVM_LIST;
      break;
    case FVM_ICON:
    case FVM_THUMBNAIL:
    case FVM_THUMBSTRIP:
      layout.icon = large;
      layout.cellWidth = std::max(large + 16, 76);
      layout.cellHeight = large + 8 + row;
      layout.columnMajor = layout.mode == FVM_THUMBSTRIP;
      break;
    case FVM_TILE:
      layout.icon = large;
      layout.cellWidth = large + 12 + 180;
      layout.cellHeight = std::max(large + 8, 2 * row + 8);
      break;
    case FVM_CONTENT:
      layout.icon = large;
      layout.cellWidth = std::max(width, 1);
      layout.cellHeight = std::max(large + 8, 2 * row + 8);
      break;
    default:  // details
      layout.cellWidth = std::max(detailsWidth, 1);
      layout.cellHeight = row;
      layout.top = row;
      break;
  }
  if (layout.mode == FVM_THUMBSTRIP) {
    layout.perLine = 1;
  } else if (layout.columnMajor) {
    layout.perLine = std::max(1, (height - layout.top) / layout.cellHeight);
  } else if (layout.mode == FVM_DETAILS || layout.mode == FVM_CONTENT) {
    layout.perLine = 1;
  } else {
    layout.perLine = std::max(1, width / layout.cellWidth);
  }
  return layout;
}

ExplorerLayout::Cell ExplorerLayout::cell(std::int32_t index, std::int32_t scrollLine) const {
  const std::int32_t line = index / perLine - scrollLine;
  const std::int32_t place = index % perLine;
  if (columnMajor) return {line * cellWidth, top + place * cellHeight, cellWidth, cellHeight};
  return {place * cellWidth, top + line * cellHeight, cellWidth, cellHeight};
}

std::int32_t ExplorerLayout::hit(std::int32_t x, std::int32_t y, std::int32_t scrollLine, std::int32_t count) const {
  if (x < 0 || y < top) return -1;
  std::int32_t line = 0, place = 0;
  if (columnMajor) {
    line = x / cellWidth, place = (y - top) / cellHeight;
  } else {
    line = (y - top) / cellHeight, place = x / cellWidth;
  }
  if (place >= perLine) return -1;
  const std::int32_t index = (line + scrollLine) * perLine + place;
  return index >= 0 && index < count ? index : -1;
}

std::int32_t ExplorerLayout::lineCount(std::int32_t count) const { return (count + perLine - 1) / perLine; }

EntryKind kindOfFile(const std::wstring& name) {
  const std::size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return EntryKind::File;
  std::wstring extension = name.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  static constexpr std::array<const wchar_t*, 12> kMovies{L"avi", L"mp4", L"mov", L"mkv", L"wmv", L"webm",
                                                          L"mpg", L"mpeg", L"m4v", L"flv", L"ts", L"m2ts"};
  static constexpr std::array<const wchar_t*, 9> kAudio{L"wav", L"mp3", L"aac", L"m4a", L"flac",
                                                        L"ogg", L"opus", L"wma", L"aiff"};
  static constexpr std::array<const wchar_t*, 10> kImages{L"png", L"jpg", L"jpeg", L"bmp", L"gif",
                                                          L"tga", L"tif", L"tiff", L"webp", L"svg"};
  const auto in = [&extension](const auto& list) {
    return std::find(list.begin(), list.end(), extension) != list.end();
  };
  if (in(kMovies)) return EntryKind::Movie;
  if (in(kImages)) return EntryKind::Image;
  if (in(kAudio)) return EntryKind::Audio;
  return EntryKind::File;
}

void drawEntryIcon(Media::RenderTarget& target, EntryKind kind, float x, float y, float size) {
  const float s = size;
  if (kind == EntryKind::Folder) {
    D2d::Brush& folder = brush(WindowBrushSet::ObjectAudioFilterSelect);
    target.fillRectangle(x, y + s * 0.12f, x + s * 0.45f, y + s * 0.3f, folder);
    target.fillRectangle(x, y + s * 0.22f, x + s, y + s * 0.88f, folder);
    return;
  }
  // A page with its picture of the kind.
  const float left = x + s * 0.15f, right = x + s * 0.85f;
  target.fillRectangle(left, y, right, y + s, brush(WindowBrushSet::ButtonBody));
  target.drawRectangle(left, y, right, y + s, brush(WindowBrushSet::Text), std::max(1.0f, s / 32));
  std::size_t picture = 0;
  switch (kind) {
    case EntryKind::Movie: picture = Window::WindowBitmapSet::FilmStrip; break;
    case EntryKind::Image: picture = Window::WindowBitmapSet::Picture; break;
    case EntryKind::Audio: picture = Window::WindowBitmapSet::Speaker; break;
    default: return;
  }
  const float ox = static_cast<float>(target.origin.x), oy = static_cast<float>(target.origin.y);
  const D2d::RectF inside{ox + left + s * 0.1f, oy + y + s * 0.25f, ox + right - s * 0.1f, oy + y + s * 0.75f};
  target.target->drawBitmap(bitmap(picture), &inside, 1.0f, D2d::InterpolationMode::Linear, nullptr);
}

}  // namespace Control
