#include "edit/project_measure.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "edit/file_form.h"
#include "edit/layer.h"
#include "edit/object.h"
#include "system/file.h"

namespace Edit::ProjectMeasure {

namespace {

constexpr const char* kPlace = "Edit::Project::loadProjectFile";

// What reading a project builds, counted as its writer counts it.
class Built {
 public:
  void scene(const System::IniFile::SectionRef& section) { name(section.findValue("scene").toInt(-1), 0); }

  void layer(const System::IniFile::SectionRef& section) {
    const std::int32_t layer = section.findValue("layer").toInt(-1);
    if (layer >= 0 && layer < kFileLayerLimit) name(section.findValue("scene").toInt(0), layer);
  }

  // The object of the document's section, built apart and let go.
  void object(const System::IniFile& document, const std::string& section) {
    const System::IniFile::SectionRef values = document.getSection(section);
    const std::int32_t id = values.findValue("scene").toInt(0);
    if (id < 0) return;
    if (document.refusedForMemory()) return pastBudget();
    std::optional<FileForm::BuildBound> bound;
    try {
      bound.emplace(document, kPlace);
      const FileForm::ObjectPlace place = FileForm::readObjectPlace(values, kPlace);
      Object object(place.frames.front(), place.frames.back(), place.layer);
      object.loadSectionFrames(place.boundaries(), kPlace);
      object.loadEffectIniFile(document, section);
      need_.bytes += FileForm::objectBytes(object);
      name(id, place.layer);
    } catch (const std::exception&) {
      // The reader drops a faulty object; one past the budget is not
      // measured further.
      if (bound && bound->exceeded()) pastBudget();
    }
  }

  // An object that alone passes the budget: counted as the budget and a
  // byte, the figure being the least opening needs from then on.
  void pastBudget() {
    need_.bytes += System::MemoryBudget::getLimit() + 1;
    need_.least = true;
  }
  void incomplete() { need_.least = true; }

  System::MemoryBudget::Need total() const {
    System::MemoryBudget::Need need = need_;
    for (const auto& [id, layer] : highest_) need.bytes += FileForm::kSceneBytes + FileForm::kLayerBytes * layer;
    return need;
  }

 private:
  void name(std::int32_t id, std::int32_t layer) {
    if (id < 0) return;
    const auto [entry, added] = highest_.try_emplace(id, layer);
    if (!added) entry->second = std::max(entry->second, layer);
  }

  std::map<std::int32_t, std::int32_t> highest_;  // each scene named, with the last layer named in it
  System::MemoryBudget::Need need_;
};

bool isNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The unit a section belongs to: an object's number for the object's
// section ("12") and its effects' ("12.0"), else the section's own name.
std::string_view unitOf(std::string_view section, bool& effect) {
  const std::size_t dot = section.find('.');
  effect = dot != std::string_view::npos && isNumber(section.substr(0, dot)) && isNumber(section.substr(dot + 1));
  return effect ? section.substr(0, dot) : section;
}

// Splits a file's text, handed on in pieces of any size, into units, each
// a section or an object's sections, and measures each as it ends.
class Units {
 public:
  explicit Units(Built& built) : built_(built) {}

  void add(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t newline = piece.find('\n');
      const std::string_view part = piece.substr(0, newline);
      // A line longer than the reader takes is not held; the reader skips
      // it, or refuses the file.
      if (!longLine_ && line_.size() + part.size() <= System::IniFile::kMaxLineBytes + 2) {
        line_ += part;
      } else {
        longLine_ = true;
        std::string().swap(line_);
      }
      if (newline == std::string_view::npos) return;
      endLine();
      piece.remove_prefix(newline + 1);
    }
  }

  void finish() {
    endLine();
    endUnit();
  }

 private:
  void endLine() {
    std::string_view line(line_);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (longLine_) {
      built_.incomplete();
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      bool effect = false;
      const std::string_view unit = unitOf(line.substr(1, line.size() - 2), effect);
      if (unit != unit_) {
        // An effect's section away from its object's is not counted with it.
        if (effect) built_.incomplete();
        endUnit();
        unit_ = unit;
      }
    }
    if (!longLine_ && !unit_.empty()) keep(line);
    line_.clear();
    longLine_ = false;
  }

  // The unit's text, held up to the budget: past it, the unit is an object
  // past the budget.
  void keep(std::string_view line) {
    if (text_.size() + line.size() + 2 > System::MemoryBudget::getLimit()) {
      tooLarge_ = true;
      return;
    }
    text_ += line;
    text_ += "\r\n";
  }

  void endUnit() {
    if (tooLarge_) {
      built_.pastBudget();
    } else if (!unit_.empty()) {
      System::IniFile document;
      document.loadText(text_);
      std::string().swap(text_);  // the document holds what is needed
      if (isNumber(unit_)) {
        if (document.hasSection(unit_)) built_.object(document, unit_);
      } else if (unit_.rfind("scene.", 0) == 0) {
        built_.scene(document.getSection(unit_));
      } else if (unit_.rfind("layer.", 0) == 0) {
        built_.layer(document.getSection(unit_));
      }
    }
    unit_.clear();
    text_.clear();
    tooLarge_ = false;
  }

  Built& built_;
  std::string line_;
  bool longLine_ = false;
  std::string unit_;
  std::string text_;
  bool tooLarge_ = false;
};

}  // namespace

System::MemoryBudget::Need ofDocument(const System::IniFile& document) {
  Built built;
  for (std::int64_t n = 0; document.hasSection(FileForm::indexedName("scene", n)); ++n) {
    built.scene(document.getSection(FileForm::indexedName("scene", n)));
  }
  for (std::int64_t k = 0; document.hasSection(FileForm::indexedName("layer", k)); ++k) {
    built.layer(document.getSection(FileForm::indexedName("layer", k)));
  }
  for (std::int64_t n = 0; document.hasSection(std::to_string(n)); ++n) built.object(document, std::to_string(n));
  return built.total();
}

System::MemoryBudget::Need ofFile(const std::wstring& path, std::uint64_t textMeasure) {
  Built built;
  Units units(built);
  if (!System::readFilePieces(path, [&units](std::string_view piece) { units.add(piece); })) {
    return {textMeasure, true};
  }
  units.finish();
  System::MemoryBudget::Need need = built.total();
  need.bytes = std::max(need.bytes, textMeasure);
  need.least = need.least || textMeasure == 0;
  return need;
}

}  // namespace Edit::ProjectMeasure
