#pragma once
// The still-image savers: the scene's current frame as one PNG or JPEG
// file, and every frame of the output range as a numbered series of PNG or
// JPEG files. The single images end without the completion notice, the
// series with it. A failed output leaves the files that were at its paths:
// a still is written only when the output keeps its result (not after a
// cancel), and a series is written under names of its own beside its
// paths and moved into place once it keeps its result (after a cancel, the
// files written so far): all of them or, when one path cannot take its
// file, none, and a failure names that path.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/output_plugin.h"

namespace Plugin {

class PngFileSave : public OutputPlugin {
 public:
  static constexpr const wchar_t* kName = L"PNGファイル出力";
  PngFileSave();
  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSettingSection(const char* sectionName) override;

  std::int32_t transparent = 1;

 private:
  SaverSection section_;
};

class JpgFileSave : public OutputPlugin {
 public:
  static constexpr const wchar_t* kName = L"JPEGファイル出力";
  JpgFileSave();
  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSettingSection(const char* sectionName) override;

  std::int32_t quality = 90;

 private:
  SaverSection section_;
};

class SequentialFileSave : public OutputPlugin {
 public:
  static constexpr const wchar_t* kName = L"連番ファイル出力";
  SequentialFileSave();
  // Asks again until the chosen path can be written or the user cancels.
  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSettingSection(const char* sectionName) override;

  std::int32_t transparent = 1;
  std::int32_t quality = 90;

 private:
  SaverSection section_;
};

class PngFileSaveFile : public OutputFile {
 public:
  PngFileSaveFile(const PngFileSave& plugin, std::wstring path);
  bool save() override;
  std::int32_t getFramesToWrite() const override { return 1; }

 private:
  const PngFileSave& plugin_;
};

class JpgFileSaveFile : public OutputFile {
 public:
  JpgFileSaveFile(const JpgFileSave& plugin, std::wstring path);
  bool save() override;
  std::int32_t getFramesToWrite() const override { return 1; }

 private:
  const JpgFileSave& plugin_;
};

class SequentialFileSaveFile : public OutputFile {
 public:
  static constexpr std::int32_t kPng = 1;
  static constexpr std::int32_t kJpeg = 2;

  SequentialFileSaveFile(const SequentialFileSave& plugin, std::wstring path);
  // Settles the kind and the names from the chosen path; false when its
  // extension is not "png" or "jpg", or an existing file of the series may
  // not be overwritten (the user was told or asked).
  bool prepare();
  bool save() override;
  bool anyFileAtPaths() const override;
  std::optional<std::pair<std::wstring, std::wstring>> getKeptFileNames() const override;
  // The path of file n of the series.
  std::wstring getFilePath(std::int32_t n) const;

  std::int32_t kind = 0;
  std::wstring prefix;
  std::wstring extension;
  std::wstring numberFormat;

 private:
  const SequentialFileSave& plugin_;
};

}  // namespace Plugin
