#pragma once
// The input service: the list of readers, the extension tables that choose
// the readers of a file, and the cache of recently opened files. Every part
// of the system opens media files through it.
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
  std::shared_ptr<InputFile> getInputFile(const std::wstring& path, std::int32_t kind);
  std::shared_ptr<InputFile> getInputFileAnyType(const std::wstring& path);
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
  std::unique_ptr<FileServices> fileServices_;
  std::unique_ptr<CacheInput> cacheInput_;
  System::Installer installed_;
};

}  // namespace Plugin
