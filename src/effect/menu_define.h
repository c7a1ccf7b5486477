#pragma once
// The record behind one entry of a user-configurable menu. Its label (the
// sub-menu it is listed under), order and hide switch are the user's and
// live in the main ini section named by the key.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "system/config.h"

namespace System {
class IniFile;
}

namespace Menu {

class MenuDefineBase {
 public:
  // Reads the stored settings at once; without a main ini document every
  // setting takes its default and nothing is stored.
  MenuDefineBase(const char* group, const std::wstring& name, std::int32_t id, const std::wstring& labelDefault,
                 bool visible);
  // Writes the settings back into the main ini document.
  virtual ~MenuDefineBase();
  MenuDefineBase(const MenuDefineBase&) = delete;
  MenuDefineBase& operator=(const MenuDefineBase&) = delete;

  virtual std::wstring getName() const = 0;
  virtual std::wstring getDisplayName() const;

  const std::string key;  // group "." name in UTF-8
  const std::int32_t id;
  std::wstring label;
  std::int32_t order = 0;
  std::int32_t hide = 0;

 private:
  System::Config section_;
  System::Config::String labelKey_;
  System::Config::Int orderKey_;
  System::Config::Int hideKey_;
  System::IniFile* store_;
};

// Menu order: "order" ascending; equal orders fall back to the id so that
// a list comes out the same every time.
inline bool menuOrderLess(const MenuDefineBase* a, const MenuDefineBase* b) {
  return a->order != b->order ? a->order < b->order : a->id < b->id;
}

// A label as the menus show it: the whole label through the Effect table
// while translation is on. The stored label stays as it is.
std::wstring getLabelText(const std::wstring& label);
// The label among `labels` that shows as `text`, else `text` itself: a
// shown label the user picks or leaves is stored as the label it shows.
std::wstring findLabelByText(const std::wstring& text, const std::vector<std::wstring>& labels);

// Each non-empty label once, in the order of the defines.
template <typename Define>
std::vector<std::wstring> collectLabels(const std::vector<Define*>& sortedDefines) {
  std::vector<std::wstring> labels;
  for (const auto* define : sortedDefines) {
    if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
      labels.push_back(define->label);
  }
  return labels;
}

}  // namespace Menu
