#pragma once
// Exporters. An OutputPlugin lives as long as the output service: a name,
// a file-dialog filter, its settings section and the save dialog that makes
// an OutputFile for the chosen path. An OutputFile is one export: the frame
// and sample range of the current scene, the progress, the cancel flag, and
// the frame and sound fetch through the output service's two look-ahead
// caches, which order type-3 renders. save() runs once, on the worker
// "OutputFileWorker"; only the progress (written there), the cancel flag
// (written by the user-interface thread) and how the output ends (fail,
// from any thread; keepResult, by save) change while it runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "system/config.h"
#include "cache/preload_cache.h"

namespace Media {
class ImageBuffer;
class RawAudioBuffer;
}  // namespace Media

namespace Plugin {

class OutputFile;

// A look-ahead cache key: the frame and the format it was read in (the
// image format, or the audio format tag), so that a module asking for one
// frame in two formats gets each.
struct FrameKey {
  std::int32_t frame = 0;
  std::uint32_t format = 0;
  using View = FrameKey;
  static FrameKey fromView(FrameKey view) { return view; }
  bool operator==(const FrameKey&) const = default;
  struct Hasher {
    std::size_t operator()(FrameKey key) const {
      return std::hash<std::uint64_t>()(std::uint64_t{static_cast<std::uint32_t>(key.frame)} << 32 | key.format);
    }
  };
  using Equal = std::equal_to<FrameKey>;
};

// Each entry weighs 1, so a limit counts frames.
using FrameCache = System::PreLoadCache<FrameKey, Media::ImageBuffer>;
using AudioFrameCache = System::PreLoadCache<FrameKey, Media::RawAudioBuffer>;

class OutputPlugin {
 public:
  // flags
  static constexpr std::int32_t kVideo = 1;
  static constexpr std::int32_t kAudio = 2;
  static constexpr std::int32_t kHasSetting = 4;
  // The save dialog's settings button.
  static constexpr std::int32_t kSettingButton = 1002;

  OutputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags);
  virtual ~OutputPlugin();
  OutputPlugin(const OutputPlugin&) = delete;
  OutputPlugin& operator=(const OutputPlugin&) = delete;

  // Shows the save dialog; empty when the user cancels.
  virtual std::shared_ptr<OutputFile> createOutputFile() = 0;
  // Throws "not implement." unless the saver has settings.
  virtual void showSetting();
  // The one-line summary beside the settings button; the name by default.
  virtual std::wstring getSettingText();
  // Savers load their own keys from the section of that name.
  virtual void loadSettingSection(const char* sectionName);

  // The save dialog's command: the settings button opens the settings; the
  // text to show beside it then, none for other controls.
  std::optional<std::wstring> onCommand(std::int32_t controlId);

  // Names the section "Output." + the name, reads "order" (default the
  // registration index) and then the saver's own keys; they are written
  // back when the plugin is destroyed.
  void loadSetting(std::int32_t defaultOrder);

  const std::wstring& getName() const { return name_; }
  // Pairs of display text and pattern, each followed by a NUL.
  const std::wstring& getFileFilter() const { return fileFilter_; }
  const std::wstring& getInformation() const { return information_; }
  std::int32_t getFlags() const { return flags_; }
  const std::string& getSectionName() const { return sectionName_; }

  std::int32_t order = 0;

 protected:
  // Exporters whose description is known only after construction.
  void setDescription(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags);
  // The common save dialog with the filter, the name as title and the
  // settings hook; the first pattern of the filter is the default
  // extension. True with the path on OK.
  bool showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt);
  // A saver's own keys, kept in its plugin's section: read from the main
  // ini file by load, written back when the plugin goes.
  class SaverSection {
   public:
    void load(const char* sectionName, std::initializer_list<std::pair<const char*, std::int32_t*>> ints,
              std::initializer_list<std::pair<const char*, std::wstring*>> texts = {});

   private:
    std::unique_ptr<System::Config> config_;
    std::vector<std::unique_ptr<System::Config::Int>> ints_;
    std::vector<std::unique_ptr<System::Config::String>> texts_;
    // Last, so it saves before the keys go.
    std::optional<System::Config::Saver> saver_;
  };

  // Loads the section from the main ini file; the saver, declared after
  // the section's keys, writes it back when the plugin goes.
  static void attach(System::Config& section, std::optional<System::Config::Saver>& saver);

 private:
  struct Setting;

  std::wstring name_;
  std::wstring fileFilter_;
  std::wstring information_;
  std::int32_t flags_ = 0;
  std::string sectionName_;
  std::unique_ptr<Setting> setting_;
};

class OutputFile : public Edit::EditInstance, public std::enable_shared_from_this<OutputFile> {
 public:
  struct Progress {
    std::atomic<std::int32_t> done{0};
    std::atomic<std::int32_t> total{0};
    std::uint64_t startTick = 0;
  };

  // Takes the range of the current scene and empties the caches.
  OutputFile(std::wstring path, bool completionNotice);
  virtual ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes the file; false when it could not.
  virtual bool save() = 0;
  // Whether a save that fails leaves the files that were at its paths as
  // they were, as the built-in writers do; a failed export says so only
  // then.
  virtual bool keepsPreviousFiles() const { return true; }
  // Whether a file stands at any of the paths the output writes; after a
  // failed output of such a writer, whether there was one before it.
  virtual bool anyFileAtPaths() const;

  // Look-ahead sizes: 0 and 1 both mean 1.
  void setFrameBufferSize(std::int32_t n);
  void setAudioBufferSize(std::int32_t n);
  // The frame (clamped to the scene) in the format; empty when its render
  // failed. Loads up to half the frame buffer count ahead.
  std::shared_ptr<Media::ImageBuffer> getVideoFrame(std::int32_t frame, std::uint32_t format, bool straightAlpha);
  // The frame's sound as interleaved stereo, tag 1 (16 bits) or 3 (float).
  std::shared_ptr<Media::RawAudioBuffer> getAudioFrame(std::int32_t frame, std::uint32_t formatTag);
  // Up to count samples from start on into destination, fewer where the
  // scene ends.
  void getAudioRange(std::int64_t start, std::int64_t count, std::uint32_t formatTag,
                     Media::RawAudioBuffer& destination);

  bool isCancelled() const { return cancel.load(std::memory_order_relaxed); }
  // Whether the output was cancelled, for its renders, which the cancel
  // gives up (false once the output is gone, or for one no shared pointer
  // owns).
  std::function<bool()> cancelledTest() const;
  void setProgress(std::int32_t done, std::int32_t total);
  // The frames the file is to hold: the range, or the one frame of a
  // still. The progress counts them from the start of the output.
  virtual std::int32_t getFramesToWrite() const { return frameCount; }

  // How an output ends. A failure (fail, from any thread) cancels it, and
  // nothing it wrote may take the place of what is at its path. A writer,
  // once its last frame is written, asks keepResult with the frames its
  // file holds (the range, fewer after the user's cancel, or the one frame
  // of a still) before it puts the file in place: true when the output has
  // not failed, nor been cancelled before a frame was written; from then on
  // the output has its result and a later fail changes nothing (returns
  // false).
  struct KeptFrames {
    std::int32_t first = 0;
    std::int32_t count = -1;  // -1: the writer told nothing; 0: nothing kept
  };
  bool fail();
  bool keepResult(std::int32_t firstFrame, std::int32_t frames);
  // What keepResult kept; read once save() has returned.
  const KeptFrames& getKeptFrames() const { return kept_; }
  // The names of the first and the last file of what was kept, for an
  // output that writes a file a frame; none for one file at its path, or
  // when nothing was kept.
  virtual std::optional<std::pair<std::wstring, std::wstring>> getKeptFileNames() const { return std::nullopt; }

  std::wstring path;
  std::int32_t startFrame = 0;
  std::int32_t frameCount = 0;
  std::int64_t audioStart = 0;
  std::int64_t audioCount = 0;
  std::atomic<bool> cancel{false};
  bool completionNotice = false;
  Progress progress;
  std::int32_t lastFrame = 0;
  std::int32_t frameBufferCount = 1;
  std::int32_t audioBufferCount = 1;
  // The scene's format when the output was made.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rate = 0;
  std::int32_t scale = 0;
  std::int32_t audioRate = 0;
  std::int32_t currentFrame = 0;
  FrameCache* frameCache = nullptr;
  AudioFrameCache* audioCache = nullptr;

 private:
  enum class Ending { Running, Failed, Kept };
  std::atomic<Ending> ending_{Ending::Running};
  KeptFrames kept_;
};

// The sample at which a frame starts: llround(audio rate × frame × scale ÷ rate).
std::int64_t frameToSample(std::int64_t frame, std::int32_t audioRate, std::int32_t rate, std::int32_t scale);

}  // namespace Plugin
