#include "media/yuv_format.h"

#include <string>

#include "system/exception.h"
#include "system/log.h"
#include "system/setting_service.h"

namespace Media {
namespace {

constexpr const char* kTablePlace = "Media::YUVformat::InitializeColorTable";
constexpr float kHalf = 0.5019608f;     // 128 / 255
constexpr float kBlack = 0.0627451f;    // 16 / 255

YUVformat::Table& table(bool toRgb) {
  static YUVformat::Table yuvToRgb;
  static YUVformat::Table rgbToYuv;
  return toRgb ? yuvToRgb : rgbToYuv;
}

// Rows 0 to 2 from row(i, j) (double), row 3 (0, 0, 0, 1).
template <typename Row>
YUVformat::Block block(Row row, float o0, float o1, float o2) {
  YUVformat::Block b{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) b.transform[i][j] = static_cast<float>(row(i, j));
  }
  b.transform[3][3] = 1;
  b.offset[0] = o0;
  b.offset[1] = o1;
  b.offset[2] = o2;
  return b;
}

YUVformat::Entry decodeEntry(const YUVformat::ColorValues& v) {
  const auto& m = v.matrix;
  YUVformat::Entry e;
  e.name = v.name;
  e.threshold = v.threshold;
  // The SNORM reading is value / 32767; the matrix works in units of 4096.
  e.yc48 = block([&](int i, int j) { return m[i][j] * 32767.0 / 4096.0; }, 0, 0, 0);
  // A YUY2 texel reads (U, Y, V): the first two columns swap.
  constexpr int kColumn[3] = {1, 0, 2};
  e.full = block([&](int i, int j) { return m[i][kColumn[j]]; }, -kHalf, 0, -kHalf);
  constexpr double kLimited[3] = {255.0 / 224.0, 255.0 / 219.0, 255.0 / 224.0};
  e.limited = block([&](int i, int j) { return m[i][kColumn[j]] * kLimited[j]; }, -kHalf, -kBlack, -kHalf);
  return e;
}

YUVformat::Entry encodeEntry(const YUVformat::ColorValues& v) {
  const auto& m = v.matrix;
  YUVformat::Entry e;
  e.name = v.name;
  e.threshold = v.threshold;
  e.yc48 = block([&](int i, int j) { return m[i][j] * 4096.0 / 32767.0; }, 0, 0, 0);
  e.full = block([&](int i, int j) { return m[i][j]; }, 0, kHalf, kHalf);
  e.limited = block([&](int i, int j) { return m[i][j] * (i == 0 ? 219.0 / 255.0 : 224.0 / 255.0); }, kBlack, kHalf,
                    kHalf);
  return e;
}

void loadTable(System::IniFile& conf, const char* section, bool toRgb) {
  YUVformat::Table& t = table(toRgb);
  t.entries.clear();
  t.index.clear();
  if (!conf.hasSection(section)) return;
  const System::IniFile::SectionRef ref = conf.getSection(section);
  const wchar_t* format = toRgb ? L"[YUV2RGB] %d: %s" : L"[RGB2YUV] %d: %s";
  for (int i = 0; i < 100; ++i) {
    const System::IniFile::VALUE* value = ref.find(std::to_string(i));
    if (!value) break;
    const YUVformat::ColorValues values(*value);
    const int index = static_cast<int>(t.entries.size());
    t.entries.push_back(toRgb ? decodeEntry(values) : encodeEntry(values));
    t.index.emplace(values.name, index);
    System::Log::infoW(kTablePlace, format, index, values.name.c_str());
  }
}

}  // namespace

YUVformat::ColorValues::ColorValues(const System::IniFile::VALUE& value) {
  const std::vector<System::IniFile::VALUE> fields = value.split(',');
  if (fields.size() != 11) {
    throw System::makeException("Media::YUVformat::ColorValues::ColorValues", "yuv color setting invalid",
                                value.text.c_str());
  }
  name = fields[0].toString();
  threshold = fields[1].toInt();
  for (int i = 0; i < 9; ++i) matrix[i / 3][i % 3] = fields[2 + i].toDouble();
}

void YUVformat::InitializeColorTable() {
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    InitializeColorTable(settings->systemConf);
  } else {
    System::IniFile none;
    InitializeColorTable(none);
  }
}

void YUVformat::InitializeColorTable(System::IniFile& systemConf) {
  loadTable(systemConf, "YUV2RGB", true);
  loadTable(systemConf, "RGB2YUV", false);
  if (table(true).entries.empty() || table(false).entries.empty()) {
    throw System::makeException(kTablePlace, "no yuv color setting");
  }
}

const YUVformat::Table& YUVformat::yuvToRgb() { return table(true); }
const YUVformat::Table& YUVformat::rgbToYuv() { return table(false); }

int YUVformat::findColorTableNumber(const std::wstring& name) {
  if (name.empty()) return 0;
  const auto& index = table(false).index;
  const auto it = index.find(name);
  return it == index.end() ? 0 : it->second + 1;
}

int YUVformat::selectByHeight(const Table& t, std::int32_t height) {
  if (t.entries.size() < 2) return 0;
  int best = 0;
  for (int i = 1; i < static_cast<int>(t.entries.size()); ++i) {
    const std::int32_t threshold = t.entries[i].threshold;
    if (threshold <= height && threshold >= t.entries[best].threshold) best = i;
  }
  return best;
}

const YUVformat::Entry& YUVformat::choose(const Table& t, int index, std::int32_t height) {
  if (t.entries.empty()) throw System::makeException(kTablePlace, "no yuv color setting");
  if (index < 0) index = selectByHeight(t, height);
  return t.entries[std::min<std::size_t>(static_cast<std::size_t>(index), t.entries.size() - 1)];
}

}  // namespace Media
