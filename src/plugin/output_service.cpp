#include "plugin/output_service.h"

#include <algorithm>

#include "cache/neighbours.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/shown_frames.h"
#include "platform/os/file.h"
#include "platform/os/system_info.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "plugin/avi_writer.h"
#include "plugin/external_output_plugin.h"
#include "plugin/image_writers.h"
#include "plugin/neighbours.h"
#include "plugin/plugin_registration.h"
#include "plugin/trust_module_service.h"
#include "plugin/user_interface.h"
#include "system/code_budget.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/notice.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {
namespace {

constexpr const wchar_t* kAppTitle = L"Tavren Montax2";

std::wstring message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

// "%s%02d:%02d:%02d" of whole seconds.
std::wstring formatDuration(std::int64_t seconds) {
  const wchar_t* sign = seconds < 0 ? L"-" : L"";
  if (seconds < 0) seconds = -seconds;
  return System::format(L"%s%02d:%02d:%02d", sign, static_cast<int>(seconds / 3600),
                         static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

// What the caches ask: an export runs from its start to its end.
class OutputActivity final : public Cache::ActivityServices {
 public:
  explicit OutputActivity(const OutputService& output) : output_(output) {}
  bool isFileOutputRunning() override { return output_.isSaving(); }

 private:
  const OutputService& output_;
};

// The heading of the parts not made as asked, for each reason; what was
// left out, of the frames a file holds, or of those made for a failed one.
const wchar_t* heading(OutputService::Missing why, bool inFile) {
  switch (why) {
    case OutputService::Missing::LeftOut:
      return inFile ? L"ファイルのこれらのフレームから欠けているものがあります"
                    : L"これらのフレームを作るときに欠けたものがあります";
    case OutputService::Missing::ScriptFailed: return L"これらのフレームでスクリプトがエラーになったオブジェクトがあります";
    case OutputService::Missing::DrawnCut:
      return L"これらのフレームで画像が最大サイズ(16384x16384)を超えたため切り取られて描かれたオブジェクトがあります";
  }
  return L"";
}

// "Files written shot000.png - shot004.png" for a series; empty for one
// file at its path.
std::wstring keptFilesText(const OutputFile& file) {
  const auto names = file.getKeptFileNames();
  if (!names) return {};
  std::wstring text = message(L"出力されたファイル") + L" " + names->first;
  if (names->second != names->first) text += L" - " + names->second;
  return text;
}

// Adds a frame to inclusive runs kept in order and apart.
void addFrame(std::vector<std::pair<std::int32_t, std::int32_t>>& runs, std::int32_t frame) {
  const std::int64_t f = frame;
  auto next = std::upper_bound(runs.begin(), runs.end(), frame,
                               [](std::int32_t value, const auto& run) { return value < run.first; });
  const bool joinsNext = next != runs.end() && next->first == f + 1;
  if (next != runs.begin()) {
    const auto previous = std::prev(next);
    if (f <= previous->second) return;
    if (previous->second + std::int64_t{1} == f) {
      previous->second = joinsNext ? next->second : frame;
      if (joinsNext) runs.erase(next);
      return;
    }
  }
  if (joinsNext) {
    next->first = frame;
  } else {
    runs.insert(next, {frame, frame});
  }
}

// The runs within first to last.
std::vector<std::pair<std::int32_t, std::int32_t>> clipRuns(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs,
                                                            std::int32_t first, std::int32_t last) {
  std::vector<std::pair<std::int32_t, std::int32_t>> clipped;
  for (const auto& [from, to] : runs) {
    if (to < first || from > last) continue;
    clipped.emplace_back(std::max(from, first), std::min(to, last));
  }
  return clipped;
}

}  // namespace

OutputService::OutputService() : trust_(TrustModuleService::Get()) {
  registerPlugin("Plugin::AviFileSave", [] { return std::make_shared<AviFileSave>(); });
  registerPlugin("Plugin::PngFileSave", [] { return std::make_shared<PngFileSave>(); });
  registerPlugin("Plugin::JpgFileSave", [] { return std::make_shared<JpgFileSave>(); });
  registerPlugin("Plugin::SequentialFileSave", [] { return std::make_shared<SequentialFileSave>(); });

  std::wstring folder = L"%Plugin%";
  System::FileName::expandVariable(folder);
  for (const System::FileEntry& file : System::File::findFiles(L"%Plugin%/*.tvo2", folder)) {
    if (trust_ == nullptr || !trust_->checkTrustModuleFile(file.path)) continue;
    const std::wstring path = file.path;
    registerPlugin("Plugin::ExternalOutputPlugin", [&path] { return std::make_shared<ExternalOutputPlugin>(path); });
  }
  installed_.install(System::neighbours().outputFileEnd, +[] {
    if (OutputService* service = Get()) service->outputFileEnd();
  });
  activity_ = std::make_unique<OutputActivity>(*this);
  installed_.install(Cache::neighbours().activity, activity_.get());
}

OutputService::~OutputService() {
  installed_.remove();
  if (running_) running_->cancel = true;
  // Wakes a save waiting for a frame before the worker is joined.
  frameCache.shutdown();
  audioCache.shutdown();
  worker_.stop();
  if (timerWaiting_) outputUi().removeWaitHandle(progressTimer_.getHandle());
  setUiEnabled(true, false);
}

void OutputService::registerPlugin(const char* typeName, const std::function<std::shared_ptr<OutputPlugin>()>& make) {
  registerStep(plugins_, registeredCount_, "output", "Plugin::OutputService::registerPlugin", typeName, make);
}

void OutputService::outputFile(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= plugins_.size()) {
    throw System::makeException("Plugin::OutputService::outputFile", "not found output plugin.");
  }
  if (running_) return;
  std::shared_ptr<OutputFile> file = plugins_[static_cast<std::size_t>(index)]->createOutputFile();
  if (!file) return;
  System::Log::infoW("Plugin::OutputService::outputFile", L"export file start : %s", file->path.c_str());
  lastFolder_ = System::FileName::getDirectory(file->path);
  failure_ = Failure::None;
  {
    std::lock_guard lock(stopMutex_);
    stoppable_ = file;
    stopText_.clear();
    missing_.clear();
  }
  saving_.store(true, std::memory_order_release);
  // The count shows from the first progress on, before the worker starts.
  file->setProgress(0, file->getFramesToWrite());
  activityStep_ = 0;
  worker_.pushTask(0, [this, file] { runSave(file); });
  running_ = file;
  file->progress.startTick = Platform::getTickCount64();
  setUiEnabled(false, true);
  showProgress();
  progressTimer_.setInterval(500);
  outputUi().addWaitHandle(progressTimer_.getHandle(), [this] { showProgress(); });
  timerWaiting_ = true;
}

std::wstring OutputService::getStartFolder() const {
  if (!lastFolder_.empty() && System::File::isDirectory(lastFolder_)) return lastFolder_;
  if (const Edit::EditService* edit = Edit::EditService::Get()) {
    std::wstring project = edit->project.path;
    System::FileName::expandVariable(project);
    const std::wstring folder = System::FileName::getDirectory(project);
    if (!folder.empty() && System::File::isDirectory(folder)) return folder;
  }
  std::string home;
  return Platform::userHomeFolder(home) ? System::fromNativePath(home) : std::wstring();
}

void OutputService::runSave(const std::shared_ptr<OutputFile>& file) {
  failedFile_.clear();
  failureCause_.clear();
  previousKept_ = true;
  try {
    if (!file->save()) failure_ = Failure::Unreported;
  } catch (const std::exception& e) {
    // The composed text was logged as it was built; the box says it in words.
    failure_ = Failure::Thrown;
    failureCause_ = System::failureReason(e);
    if (const auto* error = dynamic_cast<const System::FileError*>(&e)) {
      failedFile_ = error->file();
      previousKept_ = error->keptCopy().empty();
    }
  }
  Event::EventService::postEventCommand(Event::EventCommandType::OutputFileEnd);
}

std::wstring OutputService::formatProgress(std::int32_t done, std::int32_t total, std::uint64_t elapsed) {
  const float ratio = total != 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
  if (elapsed > 14999 && done >= 15) {
    const auto remaining = static_cast<std::int64_t>((static_cast<std::uint64_t>(total - done) * elapsed) /
                                                     (static_cast<std::uint64_t>(done) * 1000));
    const double speed = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsed);
    return System::format(L"%3.2f%% (%d/%d) | RemainingTime %s (%1.2ffps)", ratio * 100.0, done, total,
                           formatDuration(remaining).c_str(), speed);
  }
  return System::format(L"%3.2f%% (%d/%d)", ratio * 100.0, done, total);
}

void OutputService::showProgress() {
  if (!running_) return;
  const std::int32_t done = running_->progress.done.load(std::memory_order_relaxed);
  const std::int32_t total = running_->progress.total.load(std::memory_order_relaxed);
  const std::uint64_t elapsed = Platform::getTickCount64() - running_->progress.startTick;
  const float ratio = total != 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
  outputUi().setStatus(L"ファイル出力中", formatProgress(done, total, elapsed), ratio);
  // A frame may take long while the counts stand still: the footer's
  // marker moves at each showing.
  outputUi().setActivity(activityStep_++);
}

bool OutputService::abortHook(std::uint32_t message, std::uintptr_t wParam) {
  const bool asks = message == Platform::Ui::WM_CLOSE ||
                    (message == Platform::Ui::WM_KEYDOWN && wParam == Platform::Ui::VK_ESCAPE);
  if (asks && running_ && !running_->isCancelled()) {
    if (Edit::PlayerServices* player = Edit::neighbours().player) player->stop(false);
    // The question turns the loop: the export may end, and its end be run,
    // before the user answers. OK cancels the export it asked about, and
    // only while that one still runs.
    const std::shared_ptr<OutputFile> asked = running_;
    if (outputUi().confirm(Plugin::message(L"ファイル出力を中断しますか？"), kAppTitle) && running_ == asked) {
      asked->cancel = true;
      // The frame being made is given up too, after the cancel its renders
      // read: its scripts end now, not at their time limit.
      System::CodeBudget::interruptAll();
    }
  }
  return false;
}

void OutputService::setUiEnabled(bool enabled, bool withHook) {
  if (isUserInterfaceEnabled() == enabled) return;
  MessageHook hook;
  if (withHook) {
    hook = [this](Platform::Ui::HWND, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam, Platform::Ui::LPARAM) {
      return abortHook(message, wParam);
    };
  }
  setUserInterfaceEnabled(enabled, std::move(hook));
  outputUi().enableMenus(enabled);
}

void OutputService::outputFileEnd() {
  if (!running_) return;
  worker_.flush();
  if (OutputRender* render = neighbours().outputRender) {
    render->flushVideo();
    render->flushAudio();
  }
  frameCache.clear();
  frameCache.dropPendingIf([](const FrameKey&) { return true; });
  audioCache.clear();
  audioCache.dropPendingIf([](const FrameKey&) { return true; });
  progressTimer_.clear();
  if (timerWaiting_) outputUi().removeWaitHandle(progressTimer_.getHandle());
  timerWaiting_ = false;
  outputUi().setStatus(L"", L"", 0);
  setUiEnabled(true, false);

  const std::shared_ptr<OutputFile> file = std::move(running_);
  saving_.store(false, std::memory_order_release);
  std::wstring stopText;
  std::vector<MissingPart> missing;
  {
    std::lock_guard lock(stopMutex_);
    stoppable_.reset();
    stopText = std::move(stopText_);
    stopText_.clear();
    missing.swap(missing_);
  }
  constexpr const char* kTag = "Plugin::OutputService::outputFileEnd";
  const bool unchanged = file->keepsPreviousFiles();
  // A failed export names with its failure what its frames met.
  const auto tellFailure = [&](const std::wstring& failed, const std::wstring& cause, bool unchangedFiles) {
    lastResult_ = Result::Failed;
    System::Log::errorW(kTag, L"export file failed : %s", file->path.c_str());
    std::wstring text = describeFailure(*file, failed, cause, unchangedFiles);
    if (const std::wstring met = describeMissing(missing, {}, false); !met.empty()) text += L"\n\n" + met;
    // Told: the export may end while another box or a question is open.
    System::Notice::tell({System::Notice::Box::Kind::Error, std::move(text), {}, nullptr, {}});
  };
  if (!stopText.empty()) {
    tellFailure({}, stopText, unchanged);
  } else if (file->isCancelled() && failure_ != Failure::Thrown) {
    lastResult_ = Result::Cancelled;
    System::Log::info(kTag, "export file cancel");
    outputUi().showExclamation(describeCancelled(*file, missing), kAppTitle);
  } else if (failure_ != Failure::None) {
    // A failed export is never announced as done.
    tellFailure(failedFile_, failureCause_, unchanged && previousKept_);
  } else {
    lastResult_ = Result::Completed;
    // An export with parts missing is never announced as simply done.
    const std::wstring missingText = describeMissing(missing, file->getKeptFrames(), true);
    const std::wstring files = keptFilesText(*file);
    if (!missingText.empty()) {
      outputUi().showExclamation(message(L"ファイル出力が完了しました") + L"\n" + System::displayPath(file->path) +
                                     (files.empty() ? L"" : L"\n\n" + files) + L"\n\n" + missingText,
                                 kAppTitle);
    } else if (file->completionNotice) {
      endWithNotice(files);
    }
    System::Log::info(kTag, "export file complete");
  }
}

void OutputService::stopWithError(const std::wstring& text) {
  std::lock_guard lock(stopMutex_);
  // After the user's stop nothing fails: the export ends as stopped.
  if (!stoppable_ || !stopText_.empty() || text.empty() || stoppable_->isCancelled()) return;
  // A stop after the writer kept its file whole changes nothing.
  if (stoppable_->fail()) stopText_ = text;
}

bool OutputService::noteMissingPart(const void* part, Missing why, const std::wstring& name,
                                    const std::wstring& detail, std::int32_t frame) {
  std::lock_guard lock(stopMutex_);
  if (!stoppable_) return false;
  auto found = std::find_if(missing_.begin(), missing_.end(), [&](const MissingPart& m) {
    return m.part == part && m.why == why && (why != Missing::LeftOut || m.detail == detail);
  });
  if (found == missing_.end()) found = missing_.insert(missing_.end(), MissingPart{part, why, name, detail, {}});
  addFrame(found->runs, frame);
  return true;
}

std::wstring OutputService::describeMissing(const std::vector<MissingPart>& missing, const OutputFile::KeptFrames& kept,
                                           bool inFile) {
  constexpr std::size_t kShownParts = 20, kShownRuns = 10;
  std::wstring text;
  std::size_t named = 0, left = 0;
  for (const Missing why : {Missing::LeftOut, Missing::ScriptFailed, Missing::DrawnCut}) {
    bool headed = false;
    for (const MissingPart& part : missing) {
      if (part.why != why) continue;
      const auto runs = kept.count < 0 ? part.runs : clipRuns(part.runs, kept.first, kept.first + kept.count - 1);
      if (runs.empty()) continue;
      if (named == kShownParts) {
        ++left;
        continue;
      }
      if (!headed) {
        if (!text.empty()) text += L"\n";
        text += message(heading(why, inFile));
        headed = true;
      }
      ++named;
      text += L"\n" + part.name + L"    " + message(L"フレーム") + L" " + Edit::shownFrameRuns(runs, kShownRuns);
      // The heading of a cut says all there is: the object is named once.
      if (why == Missing::DrawnCut) continue;
      for (const std::wstring& line : System::splitWide(part.detail, L'\n')) text += L"\n    " + line;
    }
  }
  if (left > 0) text += L"\n" + message(L"ほかのオブジェクト") + L": " + std::to_wstring(left);
  return text;
}

std::wstring OutputService::describeCancelled(const OutputFile& file, const std::vector<MissingPart>& missing) {
  std::wstring text = message(L"ファイル出力を中断しました") + L"\n" + System::displayPath(file.path);
  const OutputFile::KeptFrames& kept = file.getKeptFrames();
  const std::wstring files = keptFilesText(file);
  if (!files.empty()) {
    text += L"\n\n" + files;
  } else if (kept.count > 0) {
    text += L"\n\n" + message(L"ファイルに出力されたフレーム") + L" " +
            Edit::shownFrameRange(kept.first, kept.first + kept.count - 1);
  } else if (kept.count == 0) {
    text += L"\n\n" + message(L"ファイルは出力されていません");
  }
  const std::wstring missingText = describeMissing(missing, kept, true);
  if (!missingText.empty()) text += L"\n\n" + missingText;
  return text;
}

std::wstring OutputService::describeFailure(const OutputFile& file, const std::wstring& failed,
                                           const std::wstring& cause, bool unchanged) {
  std::wstring text = message(L"ファイル出力に失敗しました") + L"\n" + System::displayPath(file.path);
  if (!cause.empty()) {
    text += L"\n\n";
    if (!failed.empty() && failed != file.path) text += System::displayPath(failed) + L"\n";
    text += cause;
  }
  // Where nothing was, nothing was written.
  if (unchanged) {
    text += L"\n\n" + message(file.anyFileAtPaths() ? L"出力先にあったファイルは変更されていません"
                                                    : L"ファイルは出力されていません");
  }
  return text;
}

void OutputService::endWithNotice(const std::wstring& files) {
  try {
    outputUi().showCompletionNotice(kAppTitle,
                                    message(L"ファイル出力が完了しました") + (files.empty() ? L"" : L"\n" + files),
                                    Edit::EditService::Get()->outputCompleteSoundFile);
  } catch (const std::exception&) {
    // The notice is a courtesy; its failure does not reach the user.
  }
}

}  // namespace Plugin
