#include "dialog/grid_tempo_dialog.h"

#include "dialog/dialog_items.h"

namespace Dialog {

bool GridTempDialog::open(float& beatsPerMinute, std::int32_t& beatsPerBar, float& offsetSeconds) {
  DialogItemNumber* tempo = addNumber(L"テンポ", beatsPerMinute, 1, 1000);
  DialogItemInteger* beats = addInteger(L"拍子", beatsPerBar, 0, 100);
  DialogItemNumber* offset = addNumber(L"基準時間", offsetSeconds, -3600, 3600);
  if (!create(0)) return false;
  beatsPerMinute = static_cast<float>(tempo->value);
  beatsPerBar = beats->value;
  offsetSeconds = static_cast<float>(offset->value);
  return true;
}

}  // namespace Dialog
