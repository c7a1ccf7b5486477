#pragma once
// How the explorer's list shows its entries in each folder view mode: the
// cells of the entries (their size, how many share a line, which way the
// lines run and scroll), where a point falls, and the icons of folders and
// of movie, image, audio and other files, drawn at the view's icon size.
//
// Modes other than those below show as details. Icon sizes are kept
// between 16 and 256 pixels; the small-icon, list and details views use 16.
#include <cstdint>
#include <string>

#include "media/render_target.h"

namespace Control {

// FOLDERVIEWMODE values.
enum FolderViewMode : std::int32_t {
  FVM_AUTO = -1,
  FVM_ICON = 1,
  FVM_SMALLICON = 2,
  FVM_LIST = 3,
  FVM_DETAILS = 4,
  FVM_THUMBNAIL = 5,
  FVM_TILE = 6,
  FVM_THUMBSTRIP = 7,
  FVM_CONTENT = 8,
};

struct ExplorerLayout {
  static constexpr std::int32_t kSmallIcon = 16;
  static constexpr std::int32_t kMinIcon = 16;
  static constexpr std::int32_t kMaxIcon = 256;
  // The width of a cell in the small-icon and list views.
  static constexpr std::int32_t kNameCell = 200;

  struct Cell {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
  };

  // The layout of a list area of width x height whose text rows are
  // rowHeight high; detailsWidth is the sum of the columns' widths.
  static ExplorerLayout make(std::int32_t mode, std::int32_t iconSize, std::int32_t rowHeight, std::int32_t width,
                             std::int32_t height, std::int32_t detailsWidth);

  // The cell of an entry with the view scrolled by whole lines.
  Cell cell(std::int32_t index, std::int32_t scrollLine) const;
  // The entry under a point of the list area, or -1.
  std::int32_t hit(std::int32_t x, std::int32_t y, std::int32_t scrollLine, std::int32_t count) const;
  // The lines that count entries fill.
  std::int32_t lineCount(std::int32_t count) const;

  std::int32_t mode = FVM_DETAILS;
  std::int32_t icon = kSmallIcon;
  std::int32_t cellWidth = 0;
  std::int32_t cellHeight = 0;
  // The header row above the cells (details only).
  std::int32_t top = 0;
  // Lines are columns that scroll sideways (list, thumbnail strip).
  bool columnMajor = false;
  // Cells in one line.
  std::int32_t perLine = 1;
};

// What an icon shows.
enum class EntryKind : std::uint8_t { Folder, Movie, Image, Audio, File };
// The kind of a file by its extension.
EntryKind kindOfFile(const std::wstring& name);
// An icon of side size with its top-left corner at (x, y) (relative to the
// target's origin).
void drawEntryIcon(Media::RenderTarget& target, EntryKind kind, float x, float y, float size);

}  // namespace Control
