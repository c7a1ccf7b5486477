#include "edit/file_form.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "edit/layer.h"
#include "edit/object.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace Edit::FileForm {

void writeSection(System::File& file, std::string_view name) {
  std::string line;
  line.reserve(name.size() + 4);
  line.push_back('[');
  line.append(name);
  line.append("]\r\n");
  System::writeAll(file, line);
}

void writeLine(System::File& file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = System::vformat(format, args);
  va_end(args);
  line.append("\r\n");
  System::writeAll(file, line);
}

std::string indexedName(std::string_view base, std::int64_t index) {
  std::string name(base);
  name.push_back('.');
  name.append(std::to_string(index));
  return name;
}

std::int32_t checkSceneValue(const System::IniFile::SectionRef& section, const char* key, std::int32_t value,
                             std::int32_t maximum, const char* place) {
  if (value < 1 || value > maximum) {
    throw System::makeFormattedException(place, "invalid scene parameter.", L"%s", section.describeKey(key).c_str());
  }
  return value;
}

std::vector<std::int32_t> readFrameList(const System::IniFile::VALUE& value, const char* place) {
  const std::vector<System::IniFile::VALUE> pieces = value.split(',');
  if (pieces.size() < 2) throw System::makeException(place, "not enough frame number list.");
  std::vector<std::int32_t> frames;
  frames.reserve(pieces.size());
  for (const auto& piece : pieces) frames.push_back(piece.toInt());
  if (frames.back() < frames.front()) throw System::makeException(place, "invalid frame number list.");
  return frames;
}

namespace {
thread_local BuildBound* t_bound = nullptr;
// An effect, each of its items, and each value an item keeps, as built.
constexpr std::uint64_t kEffectBytes = 256;
constexpr std::uint64_t kItemBytes = 224;
constexpr std::uint64_t kValueBytes = 4;
}  // namespace

std::uint64_t effectBytes(const Effect::EffectBase& effect, std::size_t pointCount) {
  const auto points = static_cast<std::int32_t>(std::min<std::size_t>(pointCount, INT32_MAX));
  std::uint64_t bytes = kEffectBytes;
  for (const Effect::EffectItem* item : effect.items) bytes += kItemBytes + kValueBytes * item->valueCount(points);
  return bytes;
}

std::uint64_t objectBytes(const Object& object) {
  std::uint64_t bytes = kObjectBytes;
  for (const auto& effect : object.effects) bytes += effectBytes(*effect, object.boundaries.size() + 2);
  return bytes;
}

BuildBound::BuildBound(const System::IniFile& document, const char* place)
    : document_(document), place_(place), outer_(t_bound) {
  document.checkReadWhole(place);
  t_bound = this;
}

BuildBound::~BuildBound() { t_bound = outer_; }

void BuildBound::count(const System::IniFile& document, std::uint64_t added, std::uint64_t released) {
  BuildBound* bound = t_bound;
  if (bound == nullptr || &bound->document_ != &document) return;
  bound->built_ = bound->built_ + added - std::min(released, bound->built_ + added);
  if (bound->built_ > System::MemoryBudget::getLimit()) bound->exceeded_ = true;
  bound->check();
}

void BuildBound::check() const {
  if (exceeded_) {
    throw System::MemoryBudget::makeRefusal(place_, (L"file=" + document_.getFileName()).c_str());
  }
}

Effect::EffectBase& EffectMaker::make(Effect::EffectDefine& define) {
  auto& effects = object_.effects;
  const std::size_t before = effects.size();
  // The places a section's effect may take: the input's and the output's.
  const Effect::EffectBase* held[2] = {before > 0 ? effects[0].get() : nullptr, before > 1 ? effects[1].get() : nullptr};
  const std::size_t index = object_.setEffectByDefine(define);
  Effect::EffectBase& made = *effects[index];
  if (before == 0 && effects.size() == 2) {
    // A first input or output and the other one, which it brought along.
    brought_ = effects[1 - index].get();
  } else if (before > 0 && effects.size() == 1 && &made != held[0]) {
    // A control took the place of all the others.
    std::uint64_t released = 0;
    for (const auto& entry : counted_) released += entry.second;
    counted_.clear();
    brought_ = nullptr;
    BuildBound::count(document_, 0, released);
  } else if (index <= 1 && effects.size() == before && &made != held[index]) {
    if (held[index] == brought_) brought_ = nullptr;
    release(held[index]);
  } else if (&made == brought_) {
    // Named by a section of its own.
    brought_ = nullptr;
  }
  return made;
}

void EffectMaker::release(const Effect::EffectBase* effect) {
  const auto it = counted_.find(effect);
  if (it == counted_.end()) return;
  BuildBound::count(document_, 0, it->second);
  counted_.erase(it);
}

std::size_t EffectMaker::pointCount() const { return object_.boundaries.size() + 2; }

void EffectMaker::settle(const Effect::EffectBase& effect) {
  const std::uint64_t bytes = effectBytes(effect, pointCount());
  std::uint64_t& counted = counted_[&effect];
  BuildBound::count(document_, bytes, counted);
  counted = bytes;
}

void EffectMaker::finish() {
  if (brought_ != nullptr) settle(*brought_);
  brought_ = nullptr;
}

ObjectPlace readObjectPlace(const System::IniFile::SectionRef& values, const char* place) {
  ObjectPlace read{LayerObjectManager::checkFileLayer(values.getValue("layer").toInt(), place),
                   readFrameList(values.getValue("frame"), place)};
  // The timeline begins at frame 0; nothing the user does puts an object
  // before it.
  if (read.frames.front() < 0) throw System::makeException(place, "invalid frame number list.");
  return read;
}

void loadEffectSections(Object& object, const System::IniFile& document, std::string_view base,
                        const Effect::EffectBase* anchor, const char* place) {
  const auto points = [&] { return static_cast<std::int32_t>(object.boundaries.size()) + 1; };
  EffectMaker maker(object, document);
  // Each filter goes behind the one inserted before it, so that several
  // keep the order in which they were saved.
  const Effect::EffectBase* after = anchor;
  std::int64_t k = 0;
  for (;; ++k) {
    const std::string name = indexedName(base, k);
    if (!document.hasSection(name)) break;
    const System::IniFile::SectionRef section = document.getSection(name);
    Effect::EffectBase& effect = maker.make(object.getRegistry().findEffect(section.getValue("effect.name").toString()));
    effect.loadIniSectionParameter(section);
    maker.settle(effect);
    Object::setSectionNum(effect, points());
    if (after != nullptr && effect.kind == Effect::kFilter) {
      object.insertEffectAfter(&effect, after);
      after = &effect;
    }
  }
  if (k == 0) throw System::makeException(place, "no effect defined.");
  // An input brings its output along: it gets its values even when the file
  // has no section for it.
  maker.finish();
  for (const auto& effect : object.effects) Object::setSectionNum(*effect, points());
}

std::wstring folderWithSeparator(const std::wstring& path) {
  return path.substr(0, path.size() - System::FileName::getFileName(path).size());
}

bool hasFileName(const std::wstring& path) { return !System::FileName::getFileName(path).empty(); }

}  // namespace Edit::FileForm
