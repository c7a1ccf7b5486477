#pragma once
// The input service: the list of readers, the extension tables that choose
// the readers of a file, the cache of recently opened files and the
// failures remembered until their files change. Every part of the system
// opens media files through it; a render that goes without a file's media
// is told why (system/left_out.h).
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/path_state.h"
#include "plugin/input_plugin.h"
#include "system/config.h"
#include "system/installer.h"
#include "system/service.h"

namespace Plugin {

class TrustModuleService;

// The recently opened files, most recently used first. A file is kept per
// path and kind: a reader may open only the media it was asked for, so a
// file opened for its sound says nothing about its pictures.
class InputFileCache {
 public:
  struct Key {
    std::wstring path;  // with its track prefix
    std::int32_t kind = 0;
    bool operator==(const Key& other) const { return kind == other.kind && path == other.path; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::wstring>()(key.path) ^ static_cast<std::size_t>(key.kind);
    }
  };
  struct Entry {
    std::int32_t weight = 1;
    std::shared_ptr<InputFile> file;
    Key key;
  };

  // Opens a missing file with open while holding the cache's mutex; files
  // with several frames or with audio are kept.
  std::shared_ptr<InputFile> get(const Key& key, const std::function<std::shared_ptr<InputFile>()>& open);
  void setCapacity(std::int32_t capacity);
  void clear();
  // Runs change while no file is being opened.
  template <typename F>
  void whileNoneOpens(F&& change) {
    std::lock_guard lock(mutex_);
    change();
  }
  std::size_t size() const;

 private:
  void insert(const Key& key, const std::shared_ptr<InputFile>& file);
  void evict();

  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  std::int32_t capacity_ = 0;
  std::int32_t total_ = 0;
};

// What openFile throws: the composed exception, with why the file did not
// open in words for the user (a text of the "Message" table).
class OpenFailure : public std::runtime_error {
 public:
  OpenFailure(const std::runtime_error& composed, const wchar_t* reason)
      : std::runtime_error(composed), reason(reason) {}
  const wchar_t* reason;
};

// Opens that failed, each with the state of its file then: while the file
// stays as it was, the failure is told again without the readers trying it
// (and logging it) once more, as a render would at every frame.
class FailedOpens {
 public:
  using Key = InputFileCache::Key;
  // The failure of the key, when its file is still as it was then.
  std::optional<OpenFailure> recall(const Key& key);
  // Taken before a try: a failure is remembered only when nothing was
  // cleared since (the readers may have changed meanwhile).
  std::uint64_t getGeneration();
  void remember(const Key& key, const Platform::PathState& state, const OpenFailure& failure,
                std::uint64_t generation);
  void clear();

 private:
  struct Entry {
    Platform::PathState state;
    OpenFailure failure;
  };
  std::mutex mutex_;
  std::unordered_map<Key, Entry, InputFileCache::KeyHash> entries_;
  std::uint64_t generation_ = 0;
};

class InputService : public System::Service<InputService> {
 public:
  // The kinds of openFile and getInputFile.
  static constexpr std::int32_t kVideo = 1;
  static constexpr std::int32_t kAudio = 2;
  static constexpr std::int32_t kMaxTrack = 50;

  using ExtensionTable = std::map<std::wstring, std::vector<std::shared_ptr<InputPlugin>>>;

  InputService();
  ~InputService();
  InputService(const InputService&) = delete;
  InputService& operator=(const InputService&) = delete;

  static std::wstring MakeMultiTrackFileName(const std::wstring& path, std::int32_t track);

  // Never empty; throws OpenFailure on every failure. A path that holds no
  // regular file is refused before any reader opens it.
  std::shared_ptr<InputFile> openFile(const std::wstring& path, std::int32_t kind);
  // Why the file does not open as that kind (kVideo or kAudio; 0 as either,
  // video first): its name and the reason, translated, on two lines. Empty
  // when it opens.
  std::wstring describeOpenFailure(const std::wstring& path, std::int32_t kind);
  // Through the cache; empty when the file cannot be opened as that kind.
  // A failure is remembered with its file (FailedOpens).
  std::shared_ptr<InputFile> getInputFile(const std::wstring& path, std::int32_t kind);
  // As video, else as audio; a kind whose readers do not know the
  // extension is not tried.
  std::shared_ptr<InputFile> getInputFileAnyType(const std::wstring& path);
  // Tells the calling thread's left-out listener (system/left_out.h) why
  // the file gives no media of that kind (kVideo or kAudio), as
  // getInputFile finds it; nothing when it opens.
  void noteUnreadable(const std::wstring& path, std::int32_t kind);
  // Closes the files kept and forgets the failures remembered.
  void clearInputFileCache();
  void updateExtTypeList();

  // One registration step: constructs the reader with make, registers it
  // and loads its section. A failure is shown and the reader dropped.
  void registerPlugin(const char* typeName, const std::function<std::shared_ptr<InputPlugin>()>& make);

  const std::vector<std::shared_ptr<InputPlugin>>& getPlugins() const { return plugins_; }
  const ExtensionTable& getVideoTable() const { return videoTable_; }
  const ExtensionTable& getAudioTable() const { return audioTable_; }
  const ExtensionTable& getImageTable() const { return imageTable_; }
  const std::wstring& getVideoFilter() const { return videoFilter_; }
  const std::wstring& getAudioFilter() const { return audioFilter_; }
  const std::wstring& getImageFilter() const { return imageFilter_; }
  std::size_t getCachedFileCount() const { return cache_.size(); }
  // Keeps at most that many files open, closing the oldest now.
  void setFileHandleMax(std::int32_t count);

  std::int32_t fileHandleMax = 20;

 private:
  class FileServices;
  class CacheInput;

  // getInputFile's open: throws OpenFailure, and remembers it.
  std::shared_ptr<InputFile> openRemembered(const std::wstring& path, std::int32_t kind);

  TrustModuleService* trust_;
  System::Config config_{"Input"};
  System::Config::Int fileHandleMaxKey_{config_, "FileHandleMax", &fileHandleMax};
  std::optional<System::Config::Saver> saver_;
  std::int32_t registeredCount_ = 0;
  std::vector<std::shared_ptr<InputPlugin>> plugins_;
  ExtensionTable videoTable_;
  ExtensionTable audioTable_;
  ExtensionTable imageTable_;
  std::wstring videoFilter_;
  std::wstring audioFilter_;
  std::wstring imageFilter_;
  InputFileCache cache_;
  FailedOpens failedOpens_;
  // Pictures that opened but could not be decoded; only the caches, which
  // would decode them again, are told.
  FailedOpens failedReads_;
  std::unique_ptr<FileServices> fileServices_;
  std::unique_ptr<CacheInput> cacheInput_;
  System::Installer installed_;
};

}  // namespace Plugin
