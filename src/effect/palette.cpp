#include "effect/palette.h"

#include <algorithm>

#include "effect/effect_define.h"
#include "effect/neighbours.h"
#include "effect/preset_file.h"
#include "effect/system_access.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

namespace {

// One entry's text "RRGGBB" or "RRGGBB|name"; false when the colour is not
// six hexadecimal digits.
bool parseEntry(const std::string& text, PaletteEntry& entry) {
  const std::vector<std::string> parts = System::split(text, '|');
  std::string color = parts[0];
  System::trim(color);
  if (color.size() != 6) return false;
  std::uint8_t bytes[3];
  try {
    System::parseColorBytes(color, bytes);
  } catch (const std::exception&) {
    return false;
  }
  entry.color = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1.0f};
  entry.name = parts.size() > 1 ? System::toWide(parts[1]) : std::wstring();
  // A name cannot end in a carriage return: the saver's line end would eat
  // it, so the name would change at the next save.
  while (!entry.name.empty() && entry.name.back() == L'\r') entry.name.pop_back();
  return true;
}

}  // namespace

std::vector<PaletteEntry> makeDefaultPalette() {
  struct Row {
    float r, g, b;
    const wchar_t* name;
  };
  static constexpr Row kRows[] = {{1, 1, 1, L"white"}, {1, 0, 0, L"red"},  {1, 1, 0, L"yellow"},  {0, 1, 0, L"green"},
                                  {0, 1, 1, L"aqua"},  {0, 0, 1, L"blue"}, {1, 0, 1, L"magenta"}, {0, 0, 0, L"black"}};
  std::vector<PaletteEntry> entries;
  for (const Row& row : kRows) {
    for (int column = 0; column < 8; ++column) {
      const float scale = static_cast<float>(8 - column) / 8.0f;
      entries.push_back({{row.r * scale, row.g * scale, row.b * scale, 1.0f}, column == 0 ? row.name : L""});
    }
  }
  return entries;
}

void Palette::savePaletteFile() const {
  PaletteDefine::savePaletteFile(L"%Default%/" + toFileNamePart(name) + L".palette", entries);
}

void PaletteDefine::savePaletteFile(const std::wstring& path, const std::vector<PaletteEntry>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PaletteEntry& entry = entries[i];
    const System::Bytes3 bytes = System::colorToBytes(entry.color.r, entry.color.g, entry.color.b);
    text += System::format("%d=", static_cast<int>(i)) + System::colorToHex(bytes.r, bytes.g, bytes.b);
    if (!entry.name.empty()) text.append("|").append(System::toUtf8(entry.name));
    text += "\r\n";
  }
  PresetFile::saveLines("Effect::PaletteDefine::savePaletteFile", L"save palette file : %s", path, text);
}

bool PaletteDefine::readPaletteFile(const std::wstring& path, std::vector<PaletteEntry>& entries) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!PresetFile::readKeyValueLines(path, lines)) return false;
  entries.assign(Palette::kEntryCount, PaletteEntry{});
  for (const auto& [indexText, entryText] : lines) {
    int index = 0;
    if (!System::parseLeadingInt(indexText, index) || index < 0 || index >= Palette::kEntryCount) continue;
    PaletteEntry entry;
    if (parseEntry(entryText, entry)) entries[static_cast<std::size_t>(index)] = std::move(entry);
  }
  return true;
}

void PaletteManager::loadPalettes() {
  palettes_.clear();
  for (const System::FileEntry& file : System::File::findFiles(L"%Default%/*.palette", L"%Default%")) {
    registerPalette(file.path);
  }
  if (palettes_.empty()) {
    auto palette = std::make_shared<Palette>(L"default", makeDefaultPalette());
    palettes_.push_back(std::make_unique<PaletteDefine>(palette));
    palette->savePaletteFile();
  }
  reloadPresetColor();
}

void PaletteManager::registerPalette(const std::wstring& path) {
  std::wstring expanded = path;
  try {
    Access::expandVariable(expanded);
    const std::wstring name = System::FileName::getBaseName(expanded);
    std::vector<PaletteEntry> entries;
    if (!PaletteDefine::readPaletteFile(expanded, entries)) return;
    if (findPalette(name) != nullptr) {
      Access::showErrorW(L"Failed to register palette. [%s]\n\n%s", name.c_str(),
                         L"Duplicate params with the same key exist.");
      return;
    }
    palettes_.push_back(std::make_unique<PaletteDefine>(std::make_shared<Palette>(name, entries)));
    System::Log::infoW("Effect::PaletteManager::registerPalette", L"register palette [%s]", name.c_str());
  } catch (const std::exception& e) {
    Access::showError("Failed to register palette. [%s]\n\n%s", System::toUtf8(expanded).c_str(), e.what());
  }
}

void PaletteManager::reloadPresetColor() {
  presetColors_.clear();
  for (const auto& define : palettes_) {
    for (const PaletteEntry& entry : define->palette->entries) {
      if (entry.name.empty()) continue;
      const std::int32_t id = idCounter++;
      if (!presetColors_.contains(entry.name)) presetColors_.try_emplace(entry.name, entry, id);
      System::Log::infoW("Effect::PaletteManager::reloadPresetColor", L"register preset color [%s]",
                         entry.name.c_str());
    }
  }
}

void PaletteManager::setEntryName(Palette& palette, int index, const std::wstring* name) {
  PaletteEntry& target = palette.entries.at(static_cast<std::size_t>(index));
  if (name != nullptr) {
    for (const auto& define : palettes_) {
      Palette& other = *define->palette;
      bool cleared = false;
      for (PaletteEntry& entry : other.entries) {
        if (entry.name == *name) {
          entry.name.clear();
          cleared = true;
        }
      }
      if (cleared && &other != &palette) other.savePaletteFile();
    }
    target.name = *name;
  } else {
    target.name.clear();
  }
  palette.savePaletteFile();
  if (auto* edit = neighbours().edit) {
    edit->updatePresetColors([this] { reloadPresetColor(); });
  } else {
    reloadPresetColor();
  }
}

std::vector<PaletteDefine*> PaletteManager::getPaletteList() {
  std::vector<PaletteDefine*> list;
  for (const auto& define : palettes_) list.push_back(define.get());
  // UTF-16 code-unit order, as the names are stored elsewhere.
  std::sort(list.begin(), list.end(), [](const PaletteDefine* a, const PaletteDefine* b) {
    return System::toUtf16(a->palette->name) < System::toUtf16(b->palette->name);
  });
  return list;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList() {
  std::vector<PresetColorDefine*> list;
  for (auto& [name, define] : presetColors_) list.push_back(&define);
  std::sort(list.begin(), list.end(), Menu::menuOrderLess);
  return list;
}

std::vector<std::wstring> PaletteManager::getPresetColorLabelList() {
  return Menu::collectLabels(getPresetColorList());
}

PaletteDefine* PaletteManager::findPalette(const std::wstring& name) {
  for (const auto& define : palettes_) {
    if (define->palette->name == name) return define.get();
  }
  return nullptr;
}

PresetColorDefine* PaletteManager::findPresetColor(const std::wstring& name) {
  const auto found = presetColors_.find(name);
  return found == presetColors_.end() ? nullptr : &found->second;
}

}  // namespace Effect
