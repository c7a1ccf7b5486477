#pragma once
// The YUV colour tables: named matrices for decoding (YUV to RGB) and
// encoding (RGB to YUV), each entry chosen by name, by number or by the
// picture height. Built once at start-up from "system.conf" and only read
// afterwards.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/ini_file.h"

namespace Media {

// How an input decodes YUV: entry 0 chooses by height, n the n-th entry;
// fullRange non-zero takes the full-range block.
struct YuvOption {
  std::int32_t entry = 0;
  std::int32_t fullRange = 0;
};

class YUVformat {
 public:
  // The constant block of the conversion shaders: four rows of a matrix
  // (row i gives output channel i), then the offset.
  struct Block {
    float transform[4][4];
    float offset[4];
  };
  static_assert(sizeof(Block) == 80);

  // One entry text: name, threshold and a 3 x 3 matrix by rows.
  struct ColorValues {
    explicit ColorValues(const System::IniFile::VALUE& value);
    std::wstring name;
    std::int32_t threshold = 0;
    double matrix[3][3] = {};
  };

  struct Entry {
    std::wstring name;
    Block limited;
    Block full;
    Block yc48;
    std::int32_t threshold = 0;  // smallest height it is chosen for
  };

  struct Table {
    std::vector<Entry> entries;
    std::map<std::wstring, int> index;
  };

  // Both tables from "system.conf" of the setting service (an empty
  // document without one).
  static void InitializeColorTable();
  static void InitializeColorTable(System::IniFile& systemConf);

  static const Table& yuvToRgb();
  static const Table& rgbToYuv();

  // 1 + the index of the named RGB-to-YUV entry; 0 for an empty or unknown
  // name.
  static int findColorTableNumber(const std::wstring& name);
  // The entry with the largest threshold not above the height (the later of
  // equal ones); entry 0 when none qualifies.
  static int selectByHeight(const Table& table, std::int32_t height);
  // index < 0 selects by height; then clamped to the last entry.
  static const Entry& choose(const Table& table, int index, std::int32_t height);
};

}  // namespace Media
