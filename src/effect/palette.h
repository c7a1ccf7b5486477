#pragma once
// Palettes of 64 colours from the defaults folder, and the preset colours:
// every named palette entry, listed in the colour menus.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/menu_define.h"
#include "system/color.h"

namespace Effect {

struct PaletteEntry {
  System::RGBA color{0.0f, 0.0f, 0.0f, 1.0f};
  std::wstring name;  // empty for an unnamed entry
};

class Palette {
 public:
  static constexpr int kEntryCount = 64;
  Palette(std::wstring name, const std::vector<PaletteEntry>& entries) : name(std::move(name)), entries(entries) {}
  // Writes "%Default%/<name>.palette".
  void savePaletteFile() const;

  std::wstring name;
  std::vector<PaletteEntry> entries;
};

class PaletteDefine {
 public:
  explicit PaletteDefine(std::shared_ptr<Palette> palette) : palette(std::move(palette)) {}
  static void savePaletteFile(const std::wstring& path, const std::vector<PaletteEntry>& entries);
  // The 64 entries of a palette file; false when it cannot be read.
  static bool readPaletteFile(const std::wstring& path, std::vector<PaletteEntry>& entries);

  std::shared_ptr<Palette> palette;
};

class PresetColorDefine final : public Menu::MenuDefineBase {
 public:
  PresetColorDefine(const PaletteEntry& entry, std::int32_t id)
      : MenuDefineBase("Color", entry.name, id, L"", true), entry(entry), name(entry.name) {}
  std::wstring getName() const override { return name; }

  PaletteEntry entry;
  std::wstring name;
};

class PaletteManager {
 public:
  // Drops every palette and loads the files of the defaults folder; saves
  // the default palette when there is none; then rebuilds the preset colours.
  void loadPalettes();
  void registerPalette(const std::wstring& path);
  void reloadPresetColor();
  // Names or (name null) unnames one entry; a name is taken from every other
  // entry that had it. The changed palettes are saved.
  void setEntryName(Palette& palette, int index, const std::wstring* name);

  // Sorted by palette name.
  std::vector<PaletteDefine*> getPaletteList();
  // Sorted by "order".
  std::vector<PresetColorDefine*> getPresetColorList();
  std::vector<std::wstring> getPresetColorLabelList();
  PaletteDefine* findPalette(const std::wstring& name);
  PresetColorDefine* findPresetColor(const std::wstring& name);

  std::int32_t idCounter = 0;

 private:
  // In the order the files were listed, which decides the preset colours'
  // ids and which of two equally named entries wins.
  std::vector<std::unique_ptr<PaletteDefine>> palettes_;
  std::unordered_map<std::wstring, PresetColorDefine> presetColors_;
};

// The built-in 8 x 8 palette "default".
std::vector<PaletteEntry> makeDefaultPalette();

}  // namespace Effect
