#pragma once
// Opening a folder or a web address with the desktop's own program, as the
// shell's "open" verb does. In the dialog test mode nothing opens: the
// target is recorded in the script (dialog_test.h). User-interface thread.
#include <string>

namespace Platform::Ui {

// A path opens as a local file or folder, "http://" and "https://" as an
// address. False when no program took it; the caller may ignore that.
bool shellOpen(const std::wstring& target);

}  // namespace Platform::Ui
