#pragma once
// Thread priorities taken from the system settings.

namespace System::Process {

// Reads an integer of the "Config" section of the system settings; 0 when
// the key is absent. Until the setting service installs its lookup every key
// reads as absent.
using SettingSource = int (*)(const char* key);
void setSettingSource(SettingSource source);

// Sets the calling thread's priority from the setting `key`
// ("MainThreadPriority", "WorkerThreadPriority"): nothing when it is 0 or
// absent; a failure is logged and otherwise ignored.
void SetThreadPriority(const char* key);

}  // namespace System::Process
