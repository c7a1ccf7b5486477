#include "plugin/image_writers.h"

#include <cmath>

#include "media/image_buffer.h"
#include "media/image_service.h"
#include "plugin/input_plugin.h"
#include "plugin/neighbours.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {
namespace {

constexpr std::int32_t kImageFlags = OutputPlugin::kVideo | OutputPlugin::kHasSetting;
constexpr const wchar_t* kAppTitle = L"Tavren Montax2";
constexpr const wchar_t* kWithAlpha = L"PNGファイル(透過付き)";
constexpr const wchar_t* kWithoutAlpha = L"PNGファイル(透過無し)";
constexpr const wchar_t* kQuality = L"JPEG品質";

std::wstring message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

std::wstring qualityText(std::int32_t quality) { return message(kQuality) + L":" + std::to_wstring(quality); }

std::uint32_t pngFormat(bool transparent) { return transparent ? Media::kImageBgra8 : Media::kImageBgrx8; }

// The frame as a PNG file: premultiplied with its alpha, or opaque.
void writePng(const std::wstring& path, const Media::ImageBuffer& image, bool transparent) {
  Media::ImageService* service = Media::ImageService::Get();
  if (service == nullptr) throw System::makeException("Plugin::PngFileSaveFile::save", "image service not ready.");
  service->saveToFile(path, image.data(), image.width, image.height, image.pitch,
                      transparent ? Platform::Wic::PixelFormat::Pbgra32 : Platform::Wic::PixelFormat::Bgr32,
                      Platform::Wic::Container::Png);
}

// The still's frame, when the file is to be written: none when it failed
// to render, or when the output was cancelled before or while it was made
// (nothing is kept then).
std::shared_ptr<Media::ImageBuffer> keptStill(OutputFile& file, std::uint32_t format) {
  auto image = file.getVideoFrame(file.currentFrame, format, false);
  if (!image && !file.isCancelled()) return nullptr;
  if (!file.keepResult(file.currentFrame, image && !file.isCancelled() ? 1 : 0)) return nullptr;
  return image;
}

}  // namespace

// ---- PNG ------------------------------------------------------------------------------

PngFileSave::PngFileSave()
    : OutputPlugin(kName, InputPlugin::makeFileFilter({L"PNG File (*.png)", L"*.png"}), L"", kImageFlags) {}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile() {
  std::wstring path;
  if (!showSaveDialog(path, true, true)) return nullptr;
  return std::make_shared<PngFileSaveFile>(*this, path);
}

void PngFileSave::showSetting() {
  std::int32_t checked = transparent != 0 ? 0 : 1;
  if (outputUi().choosePopupItem({message(kWithAlpha), message(kWithoutAlpha)}, checked)) {
    transparent = checked == 0 ? 1 : 0;
  }
}

std::wstring PngFileSave::getSettingText() { return message(transparent != 0 ? kWithAlpha : kWithoutAlpha); }

void PngFileSave::loadSettingSection(const char* sectionName) {
  section_.load(sectionName, {{"transparent", &transparent}});
}

PngFileSaveFile::PngFileSaveFile(const PngFileSave& plugin, std::wstring filePath)
    : OutputFile(std::move(filePath), false), plugin_(plugin) {}

bool PngFileSaveFile::save() {
  const bool transparent = plugin_.transparent != 0;
  const auto image = keptStill(*this, pngFormat(transparent));
  if (!image) return false;
  writePng(path, *image, transparent);
  return true;
}

// ---- JPEG -----------------------------------------------------------------------------

JpgFileSave::JpgFileSave()
    : OutputPlugin(kName, InputPlugin::makeFileFilter({L"JPEG File (*.jpg;*.jpeg)", L"*.jpg;*.jpeg"}), L"",
                   kImageFlags) {}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile() {
  std::wstring path;
  if (!showSaveDialog(path, true, true)) return nullptr;
  return std::make_shared<JpgFileSaveFile>(*this, path);
}

void JpgFileSave::showSetting() { outputUi().inputInteger(getName(), message(kQuality), quality, 1, 100); }

std::wstring JpgFileSave::getSettingText() { return qualityText(quality); }

void JpgFileSave::loadSettingSection(const char* sectionName) { section_.load(sectionName, {{"quality", &quality}}); }

JpgFileSaveFile::JpgFileSaveFile(const JpgFileSave& plugin, std::wstring filePath)
    : OutputFile(std::move(filePath), false), plugin_(plugin) {}

bool JpgFileSaveFile::save() {
  const auto image = keptStill(*this, Media::kImageBgrx8);
  if (!image) return false;
  image->saveToJpegFile(path, plugin_.quality);
  return true;
}

// ---- Numbered sequences -----------------------------------------------------------------

SequentialFileSave::SequentialFileSave()
    : OutputPlugin(kName, InputPlugin::makeFileFilter({L"Image File (*.png;*.jpg)", L"*.png;*.jpg"}), L"",
                   kImageFlags) {}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile() {
  std::wstring path;
  while (showSaveDialog(path, false, false)) {
    auto file = std::make_shared<SequentialFileSaveFile>(*this, path);
    if (file->prepare()) return file;
  }
  return nullptr;
}

void SequentialFileSave::showSetting() { outputUi().editImageSaveSetting(transparent, quality); }

std::wstring SequentialFileSave::getSettingText() {
  return message(L"PNG透明色") + message(transparent != 0 ? L"あり" : L"なし") + L" / " + qualityText(quality);
}

void SequentialFileSave::loadSettingSection(const char* sectionName) {
  section_.load(sectionName, {{"transparent", &transparent}, {"quality", &quality}});
}

SequentialFileSaveFile::SequentialFileSaveFile(const SequentialFileSave& plugin, std::wstring filePath)
    : OutputFile(std::move(filePath), true), plugin_(plugin) {}

bool SequentialFileSaveFile::prepare() {
  const std::wstring lowered = System::FileName::getExtension(path);
  kind = lowered == L"png" ? kPng : lowered == L"jpg" ? kJpeg : 0;
  if (kind == 0) {
    outputUi().showExclamation(message(L"対応していないファイル拡張子です"), kAppTitle);
    return false;
  }
  const auto digits = static_cast<std::int32_t>(std::trunc(std::log10(static_cast<double>(frameCount)))) + 1;
  numberFormat = L"%0" + std::to_wstring(digits) + L"d.";
  std::wstring expanded = path;
  System::FileName::expandVariable(expanded);
  const std::wstring name = System::FileName::getFileName(expanded);
  const std::wstring folder = System::FileName::getDirectory(expanded);
  const std::size_t dot = name.rfind(L'.');
  prefix = System::FileName::joinPath(folder, name.substr(0, dot));
  extension = name.substr(dot + 1);
  for (std::int32_t n = 0; n < frameCount && !isCancelled(); ++n) {
    if (!System::File::exists(getFilePath(n))) continue;
    return outputUi().confirm(message(L"同名のファイルが存在しています\n上書きしますか？"), kAppTitle);
  }
  return true;
}

bool SequentialFileSaveFile::anyFileAtPaths() const {
  for (std::int32_t n = 0; n < frameCount; ++n) {
    if (System::File::exists(getFilePath(n))) return true;
  }
  return false;
}

std::optional<std::pair<std::wstring, std::wstring>> SequentialFileSaveFile::getKeptFileNames() const {
  const KeptFrames& kept = getKeptFrames();
  if (kept.count <= 0) return std::nullopt;
  const std::int32_t first = kept.first - startFrame;
  return std::pair{System::FileName::getFileName(getFilePath(first)),
                   System::FileName::getFileName(getFilePath(first + kept.count - 1))};
}

std::wstring SequentialFileSaveFile::getFilePath(std::int32_t n) const {
  return prefix + System::format(numberFormat.c_str(), n) + extension;
}

// The series is written under names of its own and takes its names only
// when the output keeps its result: a frame that fails to render, or any
// other failure, leaves the files that were there and no part of the
// series; the user's cancel puts the files written so far in place (not
// the frame being made: the cancel interrupts it).
bool SequentialFileSaveFile::save() {
  const bool transparent = plugin_.transparent != 0;
  System::StagedFiles staged;
  std::int32_t written = 0;
  for (; written < frameCount && !isCancelled(); ++written) {
    setProgress(written, frameCount);
    const std::wstring target = getFilePath(written);
    // A path that cannot be replaced fails the series before its frame is made.
    const std::wstring filePath = staged.stage(target);
    const auto image = getVideoFrame(startFrame + written, kind == kPng ? pngFormat(transparent) : Media::kImageBgrx8,
                                     false);
    if (isCancelled()) {
      staged.dropLast();
      break;
    }
    if (!image) return false;
    try {
      if (kind == kPng) {
        writePng(filePath, *image, transparent);
      } else {
        image->saveToJpegFile(filePath, plugin_.quality);
      }
    } catch (System::FileError& e) {
      // The user knows the file by its own name, not the one it is written under.
      e.setFile(target);
      throw;
    }
  }
  if (!keepResult(startFrame, written)) return false;
  staged.publish();
  return true;
}

}  // namespace Plugin
