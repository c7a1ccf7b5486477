#pragma once
// Opening a folder or a web address with the desktop's own program, as the
// shell's "open" verb does: the freedesktop opener ("xdg-open") is started
// for it, in a session of its own, so it outlives the program. In the
// dialog test mode nothing opens: the target is recorded in the script and
// the script's answers say whether a program took it (dialog_test.h).
// User-interface thread.
#include <functional>
#include <string>

namespace Platform::Ui {

// A path opens as a local file or folder, "http://" and "https://" as an
// address. When no program takes the target, `failed` runs on the
// user-interface thread: at once when no opener can start, or when the
// opener gives up (no program for that kind of target, or the target is
// missing). An opener that keeps running while the program it started
// runs counts as taken.
void shellOpen(const std::wstring& target, std::function<void()> failed = {});

}  // namespace Platform::Ui
