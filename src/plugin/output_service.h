#pragma once
// The output service: the exporters (the built-in AVI, PNG, JPEG and
// sequence savers, then the trusted "%Plugin%/*.tvo2" modules) and the one
// export that may run at a time. An export saves on "OutputFileWorker"
// while the user interface is locked; a 500 ms timer shows its progress in
// the footer, Escape or closing the window asks whether to abort, and when
// the worker is done (command 7 of the event service) the interface comes
// back, with the completion notice when the file asks for one and the
// export succeeded, or a box naming what is missing from its frames or
// drawn cut in them; a cancelled export ends with a box that says which
// frames its file holds.
// A numbered series names its first and last file instead, in either end.
// The user's stop also interrupts the frame being made (its scripts end as
// for an edit), which the file then leaves out; a script's time limit met
// after the stop does not turn the export into a failed one.
// A failed one (an error, a script's time limit) leaves what was at the
// path: the built-in writers put their file in place only when the export
// kept its result (OutputFile::keepResult). Its one box names the file
// that failed and the cause in words, and, when the writer keeps them, says
// that the files that were there are unchanged, or, where none was, that
// no file was written (the composed exception goes to the log); then what
// the frames made before the failure left out, as a finished one does.
//
// outputFile, the progress, the abort hook and outputFileEnd run on the
// user-interface thread. The service tells the caches that an export runs,
// so that no waveform is computed meanwhile.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/output_plugin.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/sync.h"
#include "system/worker.h"

namespace Cache {
class ActivityServices;
}

namespace Plugin {

class TrustModuleService;

class OutputService : public System::Service<OutputService> {
 public:
  // How the last export ended.
  enum class Result { None, Completed, Cancelled, Failed };

  OutputService();
  ~OutputService();
  OutputService(const OutputService&) = delete;
  OutputService& operator=(const OutputService&) = delete;

  // Starts an export with the plugin at the index; nothing while one runs.
  // Throws "not found output plugin." for an index outside the list.
  void outputFile(std::int32_t index);
  // Ends the running export; nothing when none runs.
  void outputFileEnd();
  // Stops the running export because its frames cannot be made: it ends
  // as failed, at the next frame, and its end shows the text. From any
  // thread; nothing when no export runs or the user has stopped it, and
  // the first text is kept (an empty one is none).
  void stopWithError(const std::wstring& text);
  // Why a part of a frame is not as asked: it was left out (a picture
  // refused for memory), its object's script failed on the frame, or its
  // object was drawn cut at the largest side of an image.
  enum class Missing { LeftOut, ScriptFailed, DrawnCut };
  // Notes that a part of a frame could not be made as asked: the export
  // goes on, and its end names each part, as first named, with the frames
  // of the file it is missing from and the detail, instead of announcing
  // only that the output is complete; each reason under a heading of its
  // own. A part left out is named once for each detail (each file
  // refused); an object whose script failed once, with its first detail;
  // an object drawn cut once, the heading saying what happened (the
  // detail is not shown). From any thread; nothing, and false, when no
  // export runs.
  bool noteMissingPart(const void* part, Missing why, const std::wstring& name, const std::wstring& detail,
                       std::int32_t frame);
  // One registration step: constructs the plugin with make, registers it
  // and loads its section. A failure is shown and the plugin dropped.
  void registerPlugin(const char* typeName, const std::function<std::shared_ptr<OutputPlugin>()>& make);

  // The progress text of the running export at the tick (milliseconds).
  static std::wstring formatProgress(std::int32_t done, std::int32_t total, std::uint64_t elapsed);
  // Where an export's save dialog starts: the folder of the last export
  // of this run, else the project's folder, else the user's home; never a
  // folder left from some other dialog (the hidden backups).
  std::wstring getStartFolder() const;

  const std::vector<std::shared_ptr<OutputPlugin>>& getPlugins() const { return plugins_; }
  const std::shared_ptr<OutputFile>& getRunningOutput() const { return running_; }
  // True from the start of an export to its end; read by render threads.
  bool isSaving() const { return saving_.load(std::memory_order_acquire); }
  Result getLastResult() const { return lastResult_; }

  // The look-ahead caches of the running export, each with its
  // "PreLoadCache" worker.
  FrameCache frameCache{4};
  AudioFrameCache audioCache{4};

 private:
  // What is missing from an export's frames: one part, the frames as runs.
  struct MissingPart {
    const void* part;
    Missing why;
    std::wstring name;
    std::wstring detail;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;  // inclusive, in order, apart
  };

  // Queued on the worker: saves, hands a failure to the user-interface
  // thread, and always posts the end.
  void runSave(const std::shared_ptr<OutputFile>& file);
  void showProgress();
  bool abortHook(std::uint32_t message, std::uintptr_t wParam);
  void setUiEnabled(bool enabled, bool withHook);
  // The completion notice, with the files a series wrote.
  void endWithNotice(const std::wstring& files);
  // The parts missing from the frames kept (all of them when the writer
  // told none), a heading for each reason: of a file's frames, or of those
  // made for an export that failed.
  static std::wstring describeMissing(const std::vector<MissingPart>& missing, const OutputFile::KeptFrames& kept,
                                      bool inFile);
  // The end of a cancelled export: which frames its file holds.
  static std::wstring describeCancelled(const OutputFile& file, const std::vector<MissingPart>& missing);
  // The box of a failed export: the export's path, the file that failed
  // (when another) with the cause, and, where the writer keeps them, that
  // the files that were there are unchanged or that none was written.
  static std::wstring describeFailure(const OutputFile& file, const std::wstring& failed, const std::wstring& cause,
                                      bool unchanged);

  TrustModuleService* trust_;
  std::int32_t registeredCount_ = 0;
  std::vector<std::shared_ptr<OutputPlugin>> plugins_;
  Worker::WorkerThread worker_{"OutputFileWorker"};
  std::shared_ptr<OutputFile> running_;
  std::wstring lastFolder_;
  std::atomic<bool> saving_{false};
  // How save failed: it threw (the file it names and why, in words), or it
  // only returned false. Written by the worker, read by outputFileEnd
  // after the worker's flush.
  enum class Failure { None, Thrown, Unreported };
  Failure failure_ = Failure::None;
  std::wstring failedFile_;
  std::wstring failureCause_;
  bool previousKept_ = true;  // no previous file was left elsewhere
  // What stopWithError stops and says, and what noteMissingPart keeps;
  // from outputFile to outputFileEnd.
  std::mutex stopMutex_;
  std::shared_ptr<OutputFile> stoppable_;
  std::wstring stopText_;
  std::vector<MissingPart> missing_;
  Result lastResult_ = Result::None;
  Sync::Timer progressTimer_;
  bool timerWaiting_ = false;
  std::int32_t activityStep_ = 0;  // the showings of the running export
  std::unique_ptr<Cache::ActivityServices> activity_;
  System::Installer installed_;
};

}  // namespace Plugin
