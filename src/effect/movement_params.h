#pragma once
// Movement-parameter presets: named lists of numbers that describe a
// time-control curve, from the built-in "preset.params" beside the program
// and the user's "*.params" files in the defaults folder.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/menu_define.h"

namespace Effect {

class MovementParamsDefine final : public Menu::MenuDefineBase {
 public:
  // valueText: numbers separated by ","; empty for none. A part that holds
  // no number throws "invalid stod argument", one out of range "stod
  // argument out of range".
  MovementParamsDefine(std::wstring name, const std::string& valueText, std::int32_t id);
  std::wstring getName() const override { return name; }

  // Writes one preset file holding the line "params=<values>".
  static void saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values);

  std::vector<double> values;
  std::wstring name;
};

class MovementParamsManager {
 public:
  // Drops every preset and loads all files again.
  void loadMovementParams();
  void registerMovementParams(const std::wstring& path, bool builtIn);
  // Sorted by "order".
  std::vector<MovementParamsDefine*> getMovementParamsList();
  std::vector<std::wstring> getLabelList();
  MovementParamsDefine* find(const std::wstring& name);

  std::int32_t idCounter = 0;

 private:
  std::unordered_map<std::wstring, MovementParamsDefine> presets_;
};

}  // namespace Effect
