#include "system/ini_file.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "system/document_measure.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/hash.h"
#include "system/log.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace System {

namespace {

// Objects that never move once made, for values that callers keep references
// to: built in blocks that double up to a limit, destroyed with the pool.
template <typename T>
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    for (Block& block : blocks_)
      for (std::size_t i = 0; i < block.used; ++i) block.items()[i].~T();
  }

  template <typename... Args>
  T& make(Args&&... args) {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
      const std::size_t capacity = blocks_.empty() ? 8 : std::min<std::size_t>(blocks_.back().capacity * 2, 256);
      blocks_.push_back(Block{std::unique_ptr<Storage[]>(new Storage[capacity]), capacity, 0});
    }
    Block& block = blocks_.back();
    T* item = new (&block.items()[block.used]) T(std::forward<Args>(args)...);
    ++block.used;
    return *item;
  }

 private:
  struct Storage {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  struct Block {
    std::unique_ptr<Storage[]> storage;
    std::size_t capacity;
    std::size_t used;
    T* items() { return std::launder(reinterpret_cast<T*>(storage.get())); }
  };
  std::vector<Block> blocks_;
};

// An open-addressing table of pointers to nodes kept elsewhere, with each
// node's hash beside it so that probing rarely touches a node.
template <typename Node>
class Index {
 public:
  template <typename Match>
  Node* find(std::uint64_t hash, Match match) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.node == nullptr) return nullptr;
      if (slot.hash == hash && match(*slot.node)) return slot.node;
    }
  }

  // The node must not be in the table yet.
  void insert(std::uint64_t hash, Node* node) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    place(Slot{hash, node});
    ++count_;
  }

  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    Node* node = nullptr;
  };

  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].node != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.node != nullptr) place(slot);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

std::uint64_t hashName(std::string_view name) { return hashBytes(name.data(), name.size()); }

}  // namespace

namespace {
struct KeyEntry {
  explicit KeyEntry(std::string_view name) : name(name) {}
  const std::string name;
  IniFile::VALUE value;
};
}  // namespace

struct IniFile::SectionRef::Section {
  Section(std::string_view name, IniFile* document) : name(name), document(document) {}
  const std::string name;
  IniFile* const document;  // none for the shared empty section
  // A table of its own: the keys of one section are read together.
  Index<KeyEntry> keys;
  std::atomic<VALUE*> first{nullptr};
  VALUE* last = nullptr;
  std::atomic<Section*> next{nullptr};

  VALUE* find(std::string_view key, std::uint64_t hash) const {
    KeyEntry* found = keys.find(hash, [key](const KeyEntry& k) { return k.name == key; });
    return found == nullptr ? nullptr : &found->value;
  }
};

// Sections and values live in pools, so references to them stay valid for
// the life of the document; the tables only point at them.
struct IniFile::Sections {
  Pool<Section> sectionPool;
  Pool<KeyEntry> keyPool;
  Index<Section> sections;
  std::atomic<Section*> first{nullptr};
  Section* last = nullptr;

  Section* findSection(std::string_view name, std::uint64_t hash) const {
    return sections.find(hash, [name](const Section& s) { return s.name == name; });
  }
  Section* findSection(std::string_view name) const { return findSection(name, hashName(name)); }
};

namespace {

const std::string& emptyName() {
  static const std::string name;
  return name;
}

IniFile::SectionRef::Section& emptySection() {
  static IniFile::SectionRef::Section section(std::string_view(), nullptr);
  return section;
}

const IniFile::VALUE& emptyValue() {
  static const IniFile::VALUE value;
  return value;
}

[[noreturn]] void throwConversion(const IniFile::VALUE& value, const char* place, const char* message) {
  throw makeFormattedException(place, message, L"%s", value.describe().c_str());
}

struct Conversion {
  const char* place;
  const char* message;             // for text that does not convert, with a default
  const char* messageOrUndefined;  // without a default
};

constexpr Conversion kInt{"System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).",
                          "ini file parameter invalid format(int) or undefined."};
constexpr Conversion kFloat{"System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).",
                            "ini file parameter invalid format(float) or undefined."};
constexpr Conversion kDouble{"System::IniFile::VALUE::toDouble", "ini file parameter invalid format(double).",
                             "ini file parameter invalid format(double) or undefined."};

// Reads a value with a parser that answers false for text that does not
// convert; an empty text gives the default when there is one.
template <typename T, typename Parse>
T convert(const IniFile::VALUE& value, Parse parse, const T* defaultValue, const Conversion& c) {
  if (value.text.empty()) {
    if (defaultValue != nullptr) return *defaultValue;
    throwConversion(value, c.place, c.messageOrUndefined);
  }
  T result{};
  if (!parse(value.text, result))
    throwConversion(value, c.place, defaultValue != nullptr ? c.message : c.messageOrUndefined);
  return result;
}

constexpr const char* kLoadTag = "System::IniFile::loadFile";

}  // namespace

// ---- VALUE ------------------------------------------------------------------

IniFile::VALUE::VALUE(const VALUE& other)
    : text(other.text), document(other.document), origin(other.origin), line(other.line) {}

IniFile::VALUE& IniFile::VALUE::operator=(const VALUE& other) {
  text = other.text;
  document = other.document;
  origin = other.origin;
  line = other.line;
  return *this;
}

int IniFile::VALUE::toInt() const { return convert<int>(*this, parseLeadingInt, nullptr, kInt); }
int IniFile::VALUE::toInt(int defaultValue) const {
  return convert<int>(*this, parseLeadingInt, &defaultValue, kInt);
}
float IniFile::VALUE::toFloat() const { return convert<float>(*this, parseLeadingFloat, nullptr, kFloat); }
float IniFile::VALUE::toFloat(float defaultValue) const {
  return convert<float>(*this, parseLeadingFloat, &defaultValue, kFloat);
}
double IniFile::VALUE::toDouble() const { return convert<double>(*this, parseLeadingDouble, nullptr, kDouble); }

std::wstring IniFile::VALUE::toString() const {
  if (text.empty())
    throwConversion(*this, "System::IniFile::VALUE::toString", "ini file parameter invalid format(UTF8) or undefined.");
  return toWide(text);
}

std::wstring IniFile::VALUE::toString(const std::wstring& defaultValue) const {
  return text.empty() ? defaultValue : toWide(text);
}

std::wstring IniFile::VALUE::toPath() const { return fromStoredPath(text); }

RGBA IniFile::VALUE::toRGBA() const {
  try {
    if (!text.empty()) return parseColor(text);
  } catch (const std::exception&) {
  }
  throwConversion(*this, "System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB) or undefined.");
}

std::vector<IniFile::VALUE> IniFile::VALUE::split(char separator) const {
  std::vector<VALUE> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    VALUE& piece = pieces.emplace_back();
    piece.text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    piece.document = document;
    piece.origin = this;
    piece.line = line;
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

std::wstring IniFile::VALUE::describe(int atLine) const {
  std::wstring out;
  if (document == nullptr) return out;
  if (!document->fileName_.empty()) {
    out = L"file=" + document->fileName_;
    const int shown = atLine != 0 ? atLine : line;
    if (shown != 0) out += format(L"(line %d)", shown);
  }
  const VALUE* entry = this;
  while (entry != nullptr && entry->key_ == nullptr) entry = entry->origin;
  if (entry != nullptr) out += L" section=" + toWide(*entry->section_) + L" key=" + toWide(*entry->key_);
  return out;
}

// ---- SectionRef -------------------------------------------------------------

IniFile::SectionRef::SectionRef() : name_(&emptyName()), section_(&emptySection()) {}

IniFile::VALUE* IniFile::SectionRef::find(std::string_view key) const {
  if (section_->document == nullptr) return nullptr;
  std::shared_lock lock(section_->document->mutex_);
  return section_->find(key, hashName(key));
}

const IniFile::VALUE& IniFile::SectionRef::findValue(std::string_view key) const {
  const VALUE* value = find(key);
  return value != nullptr ? *value : emptyValue();
}

IniFile::VALUE& IniFile::SectionRef::getValue(std::string_view key) const {
  VALUE* value = find(key);
  if (value == nullptr)
    throw makeFormattedException("System::IniFile::SectionRef::getValue", "ini file parameter undefined.", L"%s",
                                 describeKey(key).c_str());
  return *value;
}

std::wstring IniFile::SectionRef::describeKey(std::string_view key) const {
  return L" section=" + toWide(*name_) + L" key=" + toWide(key);
}

IniFile::SectionRef::iterator IniFile::SectionRef::begin() const {
  return iterator(section_->first.load(std::memory_order_acquire));
}

// ---- IniFile ----------------------------------------------------------------

IniFile::IniFile() : sections_(std::make_unique<Sections>()) {}

IniFile::~IniFile() {
  if (!isModified()) return;
  try {
    Save(*this, fileName_);
  } catch (const std::exception&) {
    // Already logged as the exception was built; destruction goes on.
  }
}

void IniFile::clear() { sections_ = std::make_unique<Sections>(); }

IniFile::Section& IniFile::addSection(std::string_view name) {
  Sections& all = *sections_;
  const std::uint64_t hash = hashName(name);
  if (Section* found = all.findSection(name, hash)) return *found;
  Section& section = all.sectionPool.make(name, this);
  all.sections.insert(hash, &section);
  if (all.last == nullptr)
    all.first.store(&section, std::memory_order_release);
  else
    all.last->next.store(&section, std::memory_order_release);
  all.last = &section;
  return section;
}

std::pair<IniFile::VALUE*, bool> IniFile::addKey(Section& section, std::string_view key, int line) {
  const std::uint64_t hash = hashName(key);
  if (VALUE* found = section.find(key, hash)) return {found, false};
  KeyEntry& made = sections_->keyPool.make(key);
  section.keys.insert(hash, &made);
  VALUE& value = made.value;
  value.document = section.document;
  value.line = line;
  value.section_ = &section.name;
  value.key_ = &made.name;
  if (section.last == nullptr)
    section.first.store(&value, std::memory_order_release);
  else
    section.last->next_.store(&value, std::memory_order_release);
  section.last = &value;
  return {&value, true};
}

bool IniFile::hasSection(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return sections_->findSection(name) != nullptr;
}

std::vector<std::string> IniFile::sectionNames() const {
  std::shared_lock lock(mutex_);
  std::vector<std::string> names;
  for (const Section* s = sections_->first.load(std::memory_order_acquire); s != nullptr;
       s = s->next.load(std::memory_order_acquire)) {
    names.push_back(s->name);
  }
  return names;
}

IniFile::SectionRef IniFile::getSection(std::string_view name) const {
  std::shared_lock lock(mutex_);
  Section* section = sections_->findSection(name);
  if (section == nullptr) return SectionRef();
  return SectionRef(&section->name, section);
}

IniFile::SectionRef IniFile::getIndexedSection(const char* name, int index) const {
  char buffer[64];
  formatTo(buffer, sizeof(buffer), "%s.%d", name, index);
  return getSection(buffer);
}

IniFile::VALUE& IniFile::getValue(std::string_view sectionName, std::string_view key) {
  {
    std::shared_lock lock(mutex_);
    if (const Section* section = sections_->findSection(sectionName))
      if (VALUE* value = section->find(key, hashName(key))) return *value;
  }
  std::unique_lock lock(mutex_);
  return *addKey(addSection(sectionName), key, 0).first;
}

namespace {
// What a whole file's text takes, as a writer counts it, read in pieces so
// that measuring a file past the budget holds no more than a piece; 0 when
// it cannot be read.
std::uint64_t measureFile(const std::wstring& path) {
  DocumentMeasure measure;
  if (!readFilePieces(path, [&measure](std::string_view piece) { measure.addText(piece); })) return 0;
  return measure.total();
}
}  // namespace

void IniFile::loadFile(const std::wstring& path, bool asDefaults, bool ansi) {
  std::wstring expanded = path;
  FileName::expandVariable(expanded);
  std::unique_lock lock(mutex_);
  if (!asDefaults) {
    fileName_ = expanded;
    clear();
  }
  longLine_ = 0;
  refusal_ = {};
  unreadable_.clear();
  // A document needs its file's bytes at least: a file past the budget is
  // not read at all.
  std::string bytes;
  if (!readFileBytes(expanded, bytes, std::min(maxFileBytes(), MemoryBudget::getLimit()))) {
    const std::uint32_t error = Platform::getLastError();
    const std::wstring reason = lastErrorReason();
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(nativePath(expanded), failed);
    if (!failed && error == Platform::ERROR_FILE_TOO_LARGE) {
      if (size > maxFileBytes()) {
        refuse(Refusal::TooLarge, expanded);
      } else {
        refuse(Refusal::NeedsMemory, expanded, measureFile(expanded));
      }
    } else if (error != Platform::ERROR_FILE_NOT_FOUND && error != Platform::ERROR_PATH_NOT_FOUND) {
      unreadable_ = reason;
      Log::warnW(kLoadTag, L"ini file cannot be read. file=%s %s", expanded.c_str(), reason.c_str());
    }
    return;
  }
  read(bytes, path, expanded, asDefaults, ansi);
}

void IniFile::loadText(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  fileName_.clear();
  clear();
  longLine_ = 0;
  refusal_ = {};
  unreadable_.clear();
  read(bytes, L"", L"", false, false);
}

void IniFile::read(std::string_view bytes, const std::wstring& path, const std::wstring& expanded, bool asDefaults,
                   bool ansi) {
  DocumentMeasure measure;
  measure.addBytes(bytes.size());
  const std::uint64_t budget = MemoryBudget::getLimit();
  std::string_view rest(bytes);
  // A byte-order mark would otherwise spoil the first section header.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  Section* current = nullptr;
  std::string converted;
  for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
    const auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    // Every copy of a value would cost as much again.
    if (line.size() > kMaxLineBytes) {
      Log::warnW(kLoadTag, L"ini file line too long. file=%s(line %d)", path.c_str(), lineNumber);
      if (longLine_ == 0) longLine_ = lineNumber;
      continue;
    }
    if (ansi) {
      converted = toUtf8(ansiToWide(line));
      line = converted;
    }
    const auto equals = line.find('=');
    // A document that would pass the budget holds nothing of the file.
    measure.addLine(line, equals);
    if (measure.total() > budget) {
      if (!asDefaults) clear();
      DocumentMeasure whole;
      whole.addText(bytes);
      return refuse(Refusal::NeedsMemory, expanded, whole.total());
    }
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &addSection(line.substr(1, line.size() - 2));
      continue;
    }
    if (equals == std::string_view::npos || current == nullptr || current->name.empty()) {
      Log::warnW(kLoadTag, L"ini file line illegal format. file=%s(line %d)", path.c_str(), lineNumber);
      continue;
    }
    const auto [value, inserted] = addKey(*current, line.substr(0, equals), lineNumber);
    if (inserted) {
      value->text.assign(line.substr(equals + 1));
    } else if (!asDefaults) {
      Log::warnW(kLoadTag, L"ini file parameter duplicate key? %s", value->describe(lineNumber).c_str());
    }
  }
  Log::verboseW(kLoadTag, L"load ini file : %s (section=%d)", expanded.c_str(),
                static_cast<int>(sections_->sections.size()));
}

void IniFile::refuse(Refusal refusal, const std::wstring& file, std::uint64_t needed) {
  refusal_ = refusal;
  needed_ = needed;
  if (refusal == Refusal::TooLarge) {
    Log::warnW(kLoadTag, L"ini file too large. file=%s more than %llu bytes", file.c_str(),
               static_cast<unsigned long long>(maxFileBytes()));
  } else {
    Log::warnW(kLoadTag, L"ini file needs more memory than the program may take. file=%s", file.c_str());
  }
}

// ---- Save -------------------------------------------------------------------

IniFile::Save::Save(const IniFile& document, const std::wstring& path) {
  Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
  std::string content;
  {
    std::shared_lock lock(document.mutex_);
    for (const Section* s = document.sections_->first.load(std::memory_order_acquire); s != nullptr;
         s = s->next.load(std::memory_order_acquire)) {
      content += '[';
      content += s->name;
      content += "]\r\n";
      for (const VALUE* v = s->first.load(std::memory_order_acquire); v != nullptr;
           v = v->next_.load(std::memory_order_acquire)) {
        content += *v->key_;
        content += '=';
        content += v->text;
        content += "\r\n";
      }
    }
  }
  File file;
  file.openReplace(path);
  limitToReadable(file);
  writeAll(file, content);
  file.commit();
}

void IniFile::Save::writeKeyValue(File& file, std::string_view key, const std::wstring& value) {
  writeKeyValue(file, key, toUtf8(value));
}

void IniFile::Save::writeKeyValue(File& file, std::string_view key, std::string_view text) {
  std::string line;
  line.reserve(key.size() + text.size() + 3);
  line += key;
  line += '=';
  line += text;
  line += "\r\n";
  writeAll(file, line);
}

// ---- limits -----------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> g_testFileLimit{0};
}  // namespace

std::uint64_t IniFile::maxFileBytes() {
  const std::uint64_t lowered = g_testFileLimit.load(std::memory_order_relaxed);
  return lowered != 0 ? lowered : kMaxFileBytes;
}

void IniFile::setMaxFileBytesForTesting(std::uint64_t bytes) {
  g_testFileLimit.store(bytes, std::memory_order_relaxed);
}

void IniFile::limitToReadable(File& file) { file.limitText(maxFileBytes(), kMaxLineBytes, MemoryBudget::getLimit()); }

void IniFile::limitToReadableSize(File& file) {
  file.limitText(maxFileBytes(), kMaxLineBytes, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::uint64_t> IniFile::refusedForMemory() const {
  if (refusal_ != Refusal::NeedsMemory) return std::nullopt;
  return needed_;
}

void IniFile::checkReadWhole(const char* place) const {
  if (refusal_ == Refusal::TooLarge) {
    throw makeFormattedException(place, "ini file too large.", L"file=%s more than %llu bytes", fileName_.c_str(),
                                 static_cast<unsigned long long>(maxFileBytes()));
  }
  // Only the text is counted: what would be built from it may need more.
  if (refusal_ == Refusal::NeedsMemory) {
    throw MemoryBudget::makeRefusal(place, (L"file=" + fileName_).c_str(), {needed_, true});
  }
  if (!unreadable_.empty()) {
    throw FileError(makeFormattedException(place, "failed to open file.", L"%s", fileName_.c_str()), unreadable_);
  }
  // A value cut out would be missing from the next save.
  if (longLine_ != 0) {
    throw makeFormattedException(place, "ini file line too long.", L"file=%s(line %d)", fileName_.c_str(),
                                 longLine_);
  }
}

}  // namespace System
