#pragma once
// The crash backup of a process that a fault or an abort ends. Such a fault
// may strike anywhere, in the middle of an edit or inside the allocator, so
// the project is never read then. Instead, at safe points on the
// user-interface thread (a timer tick outside any update section) the
// project is written, whenever it changed, into a file that lives in memory;
// the fatal-fault handler only copies the last such copy into the backup
// folder as "ExceptionBackup_" + time stamp + ".tvp2" and removes the resume
// file, as the exception handler does, with signal-safe calls alone. The
// backup is thus at most one timer period behind the work. A copy that
// cannot be made (a file-size limit), or that the backup folder has no
// room for, is told once, in a box after the current operation, and again
// only after a copy has been whole and had its room since.
#include <cstdint>
#include <string>

#include "system/timer.h"

namespace Edit {

class EditService;

class CrashBackup {
 public:
  static constexpr std::uint32_t kPeriod = 1000;

  explicit CrashBackup(EditService& edit) : edit_(edit) {}
  ~CrashBackup();
  CrashBackup(const CrashBackup&) = delete;
  CrashBackup& operator=(const CrashBackup&) = delete;

  // Takes a first copy, starts the timer and arms the fatal-fault handler;
  // the handler removes the resume file at that path.
  void start(const std::wstring& resumePath);
  // Disarms the handler, stops the timer and drops the copy.
  void stop();
  // The timer's work: a new copy when the project or its unsaved mark has
  // changed since the last one. Nothing inside an update section.
  void update();
  // The last copy holds the project as it is now.
  bool isCurrent() const;

 private:
  EditService& edit_;
  System::Timer timer_;
  bool running_ = false;
  bool hasCopy_ = false;
  std::uint64_t copiedChanges_ = 0;
  bool copiedUnsaved_ = false;
  // Tells the failure unless it was told since the last good copy.
  void tell(const std::wstring& detail);
  // Whether the backup folder can take a copy of so many bytes; told when not.
  void checkRoom(std::uint64_t bytes);

  // The state whose copy failed last.
  bool failed_ = false;
  std::uint64_t failedChanges_ = 0;
  bool failedUnsaved_ = false;
  bool failureTold_ = false;
};

}  // namespace Edit
