#include "edit/file_form.h"

#include <cstdarg>

#include "edit/object.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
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
}  // namespace

BuildBound::BuildBound(const System::IniFile& document, const char* place)
    : document_(document), place_(place), outer_(t_bound) {
  document.checkReadWhole(place);
  t_bound = this;
}

BuildBound::~BuildBound() { t_bound = outer_; }

void BuildBound::count(const System::IniFile& document) {
  BuildBound* bound = t_bound;
  if (bound == nullptr || &bound->document_ != &document) return;
  if (!bound->exceeded_ && bound->meter_.step()) bound->exceeded_ = true;
  bound->check();
}

void BuildBound::check() const {
  if (exceeded_) throw System::IniFile::makeTooLargeForMemory(place_, document_.getFileName());
}

void BuildBound::finish() {
  if (!exceeded_ && meter_.exceeded()) exceeded_ = true;
  check();
}

void loadEffectSections(Object& object, const System::IniFile& document, std::string_view base,
                        const Effect::EffectBase* anchor, const char* place) {
  const auto points = [&] { return static_cast<std::int32_t>(object.boundaries.size()) + 1; };
  // Each filter goes behind the one inserted before it, so that several
  // keep the order in which they were saved.
  const Effect::EffectBase* after = anchor;
  std::int64_t k = 0;
  for (;; ++k) {
    const std::string name = indexedName(base, k);
    if (!document.hasSection(name)) break;
    const System::IniFile::SectionRef section = document.getSection(name);
    Effect::EffectDefine& define = object.getRegistry().findEffect(section.getValue("effect.name").toString());
    Effect::EffectBase& effect = *object.effects[object.setEffectByDefine(define)];
    effect.loadIniSectionParameter(section);
    Object::setSectionNum(effect, points());
    BuildBound::count(document);
    if (after != nullptr && effect.kind == Effect::kFilter) {
      object.insertEffectAfter(&effect, after);
      after = &effect;
    }
  }
  if (k == 0) throw System::makeException(place, "no effect defined.");
  // An input brings its output along: it gets its values even when the file
  // has no section for it.
  for (const auto& effect : object.effects) Object::setSectionNum(*effect, points());
}

std::wstring folderWithSeparator(const std::wstring& path) {
  return path.substr(0, path.size() - System::FileName::getFileName(path).size());
}

bool hasFileName(const std::wstring& path) { return !System::FileName::getFileName(path).empty(); }

}  // namespace Edit::FileForm
