#pragma once
// An ini document held whole in memory: sections of keys with narrow (UTF-8)
// text values, typed conversions whose errors name file, line, section and
// key, and saving back with CRLF line ends. Names compare as exact bytes.
//
// Sections and keys keep the order in which they were first read or added,
// so saving is reproducible. Loading costs the same per line however large
// the file: values live in blocks of many, found through hash tables. Look-ups, getValue (which may add a key) and
// iteration are safe from several threads at once; loading is not meant to
// run while others read. Writing a value's text is the caller's to guard.
#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "system/color.h"
#include "system/exception.h"
#include "system/file.h"

namespace System {

class IniFile {
 public:
  class SectionRef;
  class Save;

  struct VALUE {
    std::string text;
    const IniFile* document = nullptr;
    const VALUE* origin = nullptr;  // the value this one was split from
    int line = 0;                   // 1-based line in the file; 0 when made in memory

    VALUE() = default;
    // A copy carries text, document, origin and line, but is not itself an
    // entry of the document.
    VALUE(const VALUE& other);
    VALUE& operator=(const VALUE& other);

    int toInt() const;
    int toInt(int defaultValue) const;
    float toFloat() const;
    float toFloat(float defaultValue) const;
    double toDouble() const;
    std::wstring toString() const;
    std::wstring toString(const std::wstring& defaultValue) const;
    // A path stored with toStoredPath (empty for an empty text).
    std::wstring toPath() const;
    RGBA toRGBA() const;

    // The text cut at every separator, empty pieces included.
    std::vector<VALUE> split(char separator) const;
    // "file=<path>(line <n>) section=<s> key=<k>" for error notes; line 0
    // takes the value's own line.
    std::wstring describe(int line = 0) const;

   private:
    friend class IniFile;
    friend class SectionRef;
    const std::string* section_ = nullptr;  // where the document holds it
    const std::string* key_ = nullptr;
    std::atomic<VALUE*> next_{nullptr};  // next key of the section
  };

  class SectionRef {
   public:
    struct Section;  // held by the document

    // The shared empty section.
    SectionRef();

    const std::string& name() const { return *name_; }
    // The value, or nullptr when the key is missing.
    VALUE* find(std::string_view key) const;
    // The value, or one shared empty value when the key is missing.
    const VALUE& findValue(std::string_view key) const;
    // The value; throws "ini file parameter undefined." when it is missing.
    VALUE& getValue(std::string_view key) const;
    std::wstring describeKey(std::string_view key) const;

    class iterator {
     public:
      using value_type = std::pair<const std::string&, VALUE&>;
      explicit iterator(VALUE* value = nullptr) : value_(value) {}
      value_type operator*() const { return {*value_->key_, *value_}; }
      iterator& operator++() {
        value_ = value_->next_.load(std::memory_order_acquire);
        return *this;
      }
      bool operator==(const iterator& other) const { return value_ == other.value_; }
      bool operator!=(const iterator& other) const { return value_ != other.value_; }

     private:
      VALUE* value_;
    };
    // (key, value) pairs in the order the keys were first read or added.
    iterator begin() const;
    iterator end() const { return iterator(); }

   private:
    friend class IniFile;
    SectionRef(const std::string* name, Section* section) : name_(name), section_(section) {}
    const std::string* name_;
    Section* section_;
  };

  // Writes a whole document to a path, replacing the file only once it is
  // completely written.
  class Save {
   public:
    Save(const IniFile& document, const std::wstring& path);
    // One line: key, "=", the value in UTF-8, CRLF.
    static void writeKeyValue(File& file, std::string_view key, const std::wstring& value);
    // The same with a value already in its stored form (UTF-8 text, or a
    // path made by toStoredPath), written as it stands.
    static void writeKeyValue(File& file, std::string_view key, std::string_view text);
  };

  // What loadFile reads: files of at most maxFileBytes() (kMaxFileBytes,
  // what one read of a whole file takes), lines of at most kMaxLineBytes,
  // and documents whose measure (DocumentMeasure) is within the memory
  // budget. Writers of documents that are read back whole (ini files)
  // bound their file to the same with limitToReadable, so that what is
  // saved opens again: a save past any of them fails before its file
  // replaces the previous one, with the words a reader uses ("ini file too
  // large.", "ini file line too long.", "needs more memory than this
  // program may take: ...").
  static constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;
  static constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
  static std::uint64_t maxFileBytes();
  // Lowers the file limit for a test of the round trip at the limit that
  // needs no 256 MiB; 0 restores kMaxFileBytes.
  static void setMaxFileBytesForTesting(std::uint64_t bytes);
  static void limitToReadable(File& file);
  // The same for a document that holds the user's work (a project, an
  // alias): past the size of a file or a line it fails alike, but the
  // budget refuses nothing, since what the user holds must be kept; the
  // writer reads what opening it needs (File::textMeasure) and says so.
  static void limitToReadableSize(File& file);

  IniFile();
  // Saves to the file name first when modified; a failure is logged only.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Loads the path (a folder variable at its start is expanded). Without
  // asDefaults the document is cleared and takes the path as its file name;
  // with it, only missing sections and keys are added. ansi reads the file
  // in the ANSI code page. A missing or unreadable file loads nothing, nor
  // does a file larger than maxFileBytes() or than the memory budget. A
  // document whose measure passes the memory budget stops there and holds
  // nothing. A line longer than kMaxLineBytes is not read. Each but a
  // missing file is logged, and kept for readers that must refuse a file
  // they did not read whole (checkReadWhole).
  void loadFile(const std::wstring& path, bool asDefaults = false, bool ansi = false);
  // The same from a document's bytes held in memory, in place of what the
  // document held; it has no file name.
  void loadText(std::string_view bytes);
  // The first line the last load refused for its length; 0 when none.
  int getLongLine() const { return longLine_; }
  // Throws, at the place, when the last load did not read the whole file:
  // "ini file too large." past maxFileBytes(), the memory budget's refusal
  // (MemoryBudget::makeRefusal) past the budget, "ini file line too long."
  // for a long line, each with the file; for a file that is there but could
  // not be read, the FileError of "failed to open file." with the file and
  // the system's reason.
  void checkReadWhole(const char* place) const;
  // Whether the last load refused its file for the memory budget; if so,
  // the measure of the file's whole text (0 when it could not be read).
  std::optional<std::uint64_t> refusedForMemory() const;

  bool hasSection(std::string_view name) const;
  // Section names in the order they were first read or added.
  std::vector<std::string> sectionNames() const;
  SectionRef getSection(std::string_view name) const;
  // The section "<name>.<index>".
  SectionRef getIndexedSection(const char* name, int index) const;
  // The value, creating the section and the key (empty) when missing.
  VALUE& getValue(std::string_view section, std::string_view key);

  const std::wstring& getFileName() const { return fileName_; }
  bool isModified() const { return modified_.load(std::memory_order_relaxed); }
  void setModified(bool modified) { modified_.store(modified, std::memory_order_relaxed); }

 private:
  using Section = SectionRef::Section;
  struct Sections;

  void clear();
  Section& addSection(std::string_view name);
  std::pair<VALUE*, bool> addKey(Section& section, std::string_view key, int line);

  // Why the last load held nothing of a file that is there.
  enum class Refusal { None, TooLarge, NeedsMemory };
  // needed: the whole text's measure, for a refusal for memory (0: unknown).
  void refuse(Refusal refusal, const std::wstring& file, std::uint64_t needed = 0);
  // Reads the bytes into the document, the lock held; path and expanded
  // name the file in the log.
  void read(std::string_view bytes, const std::wstring& path, const std::wstring& expanded, bool asDefaults,
            bool ansi);

  std::unique_ptr<Sections> sections_;
  std::wstring fileName_;
  int longLine_ = 0;
  Refusal refusal_ = Refusal::None;
  std::uint64_t needed_ = 0;
  std::wstring unreadable_;
  std::atomic<bool> modified_{false};
  mutable std::shared_mutex mutex_;
};

}  // namespace System
