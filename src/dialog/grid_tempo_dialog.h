#pragma once
// The BPM grid dialog of the timeline: tempo, beats per bar and the time of
// the first beat, prefilled by the opener and read back after OK.
#include <cstdint>

#include "dialog/dialog_template.h"

namespace Dialog {

class GridTempDialog : public DialogTemplate {
 public:
  GridTempDialog() : DialogTemplate(L"グリッド(BPM)の設定") {}
  // False, with the values untouched, on cancel.
  bool open(float& beatsPerMinute, std::int32_t& beatsPerBar, float& offsetSeconds);
};

}  // namespace Dialog
