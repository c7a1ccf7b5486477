#pragma once
// The built-in AVI saver: the scene's frame range as an uncompressed AVI
// with one video and one audio stream. Small outputs are classic AVI files
// with an "idx1" index; when the data outgrows one RIFF the file goes on in
// "AVIX" RIFFs as an OpenDML file with super and standard indexes, up to
// 100 RIFFs. Headers and indexes are patched in place as the file grows; an
// output the user cancels still closes its RIFF, so it is a valid shorter
// file (none when no frame was written). The file is written beside the
// path and replaces what is there only when the output keeps its result,
// so a failed or killed output leaves the previous file intact.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/output_plugin.h"
#include "system/config.h"
#include "system/file.h"

namespace Plugin {

class AviFileSave : public OutputPlugin {
 public:
  static constexpr const wchar_t* kName = L"AVIファイル出力";

  AviFileSave();
  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSettingSection(const char* sectionName) override;

  std::wstring videoType = L"RGB24bit";
  std::wstring audioType = L"PCM16bit";

 private:
  SaverSection section_;
};

class AviFileSaveFile : public OutputFile {
 public:
  // The most a RIFF grows past its start before the next one begins.
  static constexpr std::uint64_t kRiffLimit = 0x7dffffff;
  static constexpr std::int32_t kMaxRiff = 100;

  AviFileSaveFile(const AviFileSave& plugin, std::wstring path);
  ~AviFileSaveFile() override;
  bool save() override;

  // The image format and audio format tag a setting text chooses.
  static std::uint32_t videoFormatOf(const std::wstring& videoType);
  static std::uint32_t audioTagOf(const std::wstring& audioType);

  std::uint32_t pixelFormat;
  std::uint32_t audioTag;
  // Tests write small RIFFs.
  std::uint64_t riffLimit = kRiffLimit;

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
};

}  // namespace Plugin
