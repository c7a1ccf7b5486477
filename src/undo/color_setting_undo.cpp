#include "undo/color_setting_undo.h"

#include "edit/edit_service.h"

namespace Component {

void ColorSettingUndoUpdate::restore(Edit::UpdateSection& section, const std::shared_ptr<ColorSetting>& setting) {
  section.rowsRefresh = true;
  section.colorWindow = true;
  setting->window->setColorValues(values);
}

bool ColorSettingUndoUpdate::commit(ColorSettingUndoUpdate& after) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Written as a negated equality so that NaN counts as a change.
    if (!(values[i] == after.values[i])) return true;
  }
  return false;
}

}  // namespace Component
