#pragma once
// Readers of media files and the files they open. A reader (InputPlugin)
// says which extensions it serves and opens a file as an InputFile, which
// describes its video and audio and delivers frames and one-second audio
// blocks.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "system/config.h"

namespace Media {
class ImageBuffer;
class AudioBlockBuffer;
}  // namespace Media

namespace Plugin {

class InputPlugin;

// Why a file does not open, as the user reads it (texts of the "Message"
// table): a form no reader takes or a damaged file, and a picture past the
// pixels a reader decodes.
inline constexpr const wchar_t* kUnreadableFile = L"ファイルの形式に対応していないか、ファイルが壊れています";
inline constexpr const wchar_t* kPictureTooLarge = L"画像が大きすぎます";

class InputFile {
 public:
  // flags
  static constexpr std::int32_t kVideo = 1;
  static constexpr std::int32_t kAudio = 2;
  static constexpr std::int32_t kMultiTrack = 4;
  static constexpr std::int32_t kTimeToFrame = 8;

  virtual ~InputFile() = default;
  // A frame in the file's pixel format.
  virtual std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame);
  // One second of audio from block × sampling rate samples on.
  virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block);
  // The frame shown at a time.
  virtual std::int32_t timeToFrame(double seconds);

  InputPlugin* plugin = nullptr;
  std::int32_t flags = 0;
  std::int32_t frameCount = 0;
  std::int32_t pixelFormat = 0;  // DXGI number of the frames readVideo gives
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t rate = 0;
  std::uint32_t scale = 0;
  std::int32_t videoTrackCount = 0;
  std::int64_t audioSampleCount = 0;  // per channel
  std::int32_t audioFormatTag = 0;    // 1 PCM, 3 IEEE float
  std::int32_t bitsPerSample = 0;
  std::int32_t channels = 0;
  std::int32_t samplingRate = 0;
  std::int32_t audioTrackCount = 0;
};

class InputPlugin {
 public:
  // capability flags
  static constexpr std::int32_t kReadsVideo = 1;
  static constexpr std::int32_t kReadsAudio = 2;
  static constexpr std::int32_t kHasSetting = 4;
  static constexpr std::int32_t kReadsImage = 8;

  InputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags);
  virtual ~InputPlugin();
  InputPlugin(const InputPlugin&) = delete;
  InputPlugin& operator=(const InputPlugin&) = delete;

  // A file filter of the texts, each followed by a NUL.
  static std::wstring makeFileFilter(std::initializer_list<const wchar_t*> parts);

  // Empty when this reader cannot read the file; path without track prefix.
  virtual std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) = 0;
  // Why the reader declines a file it gave no file for, where it can tell
  // more than that the file is of a form it does not read: a text of the
  // "Message" table, else null. Asked only after a failed open.
  virtual const wchar_t* whyDeclined(const std::wstring&) { return nullptr; }
  virtual void showSetting(void* parentWindow);

  // The extensions served: the override when set, else the filter's.
  std::vector<std::wstring> getExtList() const;
  // An override equal to the filter's own list is kept as no override.
  void setExtText(const std::wstring& text);
  std::wstring getDefaultExtText() const;
  // Names the section "Input." + the name and reads it from the main ini
  // file; it is written back when the plugin is destroyed.
  void loadSetting(std::int32_t defaultPriority);

  const std::wstring& getName() const { return name_; }
  // Pairs of display text and pattern, each followed by a NUL.
  const std::wstring& getFileFilter() const { return fileFilter_; }
  const std::wstring& getInformation() const { return information_; }
  std::int32_t getFlags() const { return flags_; }
  const std::string& getSectionName() const { return sectionName_; }

  std::int32_t priority = 0;
  std::wstring extText;

 protected:
  // Readers whose name is known only after construction (external modules).
  void setDescription(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags);

 private:
  struct Setting;

  std::wstring name_;
  std::wstring fileFilter_;
  std::wstring information_;
  std::int32_t flags_ = 0;
  std::string sectionName_;
  std::unique_ptr<Setting> setting_;
};

}  // namespace Plugin
