#include "system/notice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/os/ui_thread.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace System::Notice {

namespace {
void toStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The log says what the box says, in the interface's language.
void logError(const std::wstring& shown) { Log::errorW("Dialog::showError", L"show error dialog.\n%s", shown.c_str()); }
void logException(const std::string& text) {
  Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
}

void showErrorBox(const std::wstring& shown) {
  if (auto box = neighbours().showError) return box(shown);
  toStandardError(toUtf8(shown));
}
void showExceptionBox(const std::string& text) {
  if (auto box = neighbours().showException) return box(text);
  toStandardError(text);
}

void logAndShowError(const std::wstring& shown) {
  logError(shown);
  showErrorBox(shown);
}

std::wstring message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

void whenFree();

// What a press set going holds the way this long after the hand is off.
constexpr std::uint32_t kFollowingPatience = 3000;  // ms

// The boxes told that wait, whether one is up, and what the way waits for;
// the user-interface thread's alone.
struct Turn {
  std::vector<Box> waiting;
  bool showing = false;
  int holding = 0;    // a gathering's tasks are running
  int questions = 0;  // open
  int held = 0;       // presses held (holdWay)
  int following = 0;  // what they set going, still running (holdWayFurther)
  bool lapsed = false;         // the hand has been off past the patience
  std::uintptr_t patience = 0;  // the timer that counts it, while it runs
  bool afterWait = false;
};
Turn& turn() {
  static Turn state;
  return state;
}

bool wayIsHeld(const Turn& t) { return t.held > 0 || (t.following > 0 && !t.lapsed); }

void stopPatience(Turn& t) {
  if (t.patience != 0) Platform::UiThread::killTimer(t.patience);
  t.patience = 0;
}

// The notice tasks posted and not run yet, in order: the close runs them
// before it tells what waits, wherever they stand in the queue.
struct Posted {
  std::mutex mutex;
  std::list<std::shared_ptr<std::function<void()>>> tasks;
};
Posted& posted() {
  static Posted state;
  return state;
}

// Takes the task out of those waiting; false when it ran already.
bool takePosted(const std::shared_ptr<std::function<void()>>& task) {
  Posted& p = posted();
  std::lock_guard lock(p.mutex);
  const auto found = std::find(p.tasks.begin(), p.tasks.end(), task);
  if (found == p.tasks.end()) return false;
  p.tasks.erase(found);
  return true;
}

bool postTask(std::function<void()> task) {
  auto entry = std::make_shared<std::function<void()>>(std::move(task));
  {
    Posted& p = posted();
    std::lock_guard lock(p.mutex);
    p.tasks.push_back(entry);
  }
  // Leaves those waiting when the queue lets go of it, run or not (the
  // binding ended first).
  struct Queued {
    explicit Queued(std::shared_ptr<std::function<void()>> task) : entry(std::move(task)) {}
    ~Queued() { takePosted(entry); }
    Queued(const Queued&) = delete;
    Queued& operator=(const Queued&) = delete;
    std::shared_ptr<std::function<void()>> entry;
  };
  auto queued = std::make_shared<Queued>(entry);
  return Platform::UiThread::post([queued] {
    if (takePosted(queued->entry)) (*queued->entry)();
  });
}

void runPostedNow() {
  for (;;) {
    std::shared_ptr<std::function<void()>> next;
    {
      Posted& p = posted();
      std::lock_guard lock(p.mutex);
      if (p.tasks.empty()) return;
      next = std::move(p.tasks.front());
      p.tasks.pop_front();
    }
    (*next)();
  }
}

std::wstring headline(const std::wstring& text) { return text.substr(0, text.find(L'\n')); }

bool sameKind(const Box& a, const Box& b) {
  return a.kind == b.kind && a.caption == b.caption && headline(a.text) == headline(b.text);
}

// The first waiting box that is still due, and those of its kind.
std::vector<Box> takeNext(Turn& t) {
  std::vector<Box> taken;
  while (!t.waiting.empty()) {
    std::vector<Box> kind;
    const Box first = t.waiting.front();
    // Moved out before any is asked: asking may tell again.
    for (auto it = t.waiting.begin(); it != t.waiting.end();) {
      if (!sameKind(*it, first)) {
        ++it;
        continue;
      }
      kind.push_back(std::move(*it));
      it = t.waiting.erase(it);
    }
    for (Box& box : kind)
      if (!box.due || box.due()) taken.push_back(std::move(box));
    if (!taken.empty()) break;
  }
  return taken;
}

// Several boxes of one kind in one: the headline, how many, the first few
// without the lines all of them end with, then those lines once.
std::wstring together(const std::vector<Box>& boxes) {
  constexpr std::size_t kNamed = 3;
  std::vector<std::vector<std::wstring>> details;
  std::size_t shortest = SIZE_MAX;
  for (const Box& box : boxes) {
    const std::size_t at = box.text.find(L'\n');
    details.push_back(at == std::wstring::npos ? std::vector<std::wstring>{} : splitWide(box.text.substr(at + 1), L'\n'));
    shortest = std::min(shortest, details.back().size());
  }
  // Each keeps a line of its own.
  std::size_t common = 0;
  const auto sameFromEnd = [&](std::size_t back) {
    return std::all_of(details.begin(), details.end(), [&](const std::vector<std::wstring>& lines) {
      return lines[lines.size() - 1 - back] == details.front()[details.front().size() - 1 - back];
    });
  };
  while (common + 1 < shortest && sameFromEnd(common)) ++common;
  std::wstring text = headline(boxes.front().text) + L"\n" + message(L"件数") + L": " + std::to_wstring(boxes.size());
  for (std::size_t i = 0; i < std::min(kNamed, details.size()); ++i) {
    const std::vector<std::wstring>& lines = details[i];
    for (std::size_t line = 0; line + common < lines.size(); ++line)
      text += (line == 0 ? L"\n" : L"\n    ") + lines[line];
  }
  if (boxes.size() > kNamed) text += L"\n" + message(L"ほか") + L": " + std::to_wstring(boxes.size() - kNamed);
  const std::vector<std::wstring>& last = details.front();
  for (std::size_t line = last.size() - common; line < last.size(); ++line) text += L"\n" + last[line];
  return text + L"\n" + message(L"ひとつずつの内容はログにあります");
}

// Each failure is logged in its own words when it is told: its box may
// tell many, come later, or not at all when its object goes first.
void logTold(const Box& box) {
  constexpr const char* kTag = "System::Notice::tell";
  if (box.kind == Box::Kind::Warning) return Log::warnW(kTag, L"%s", box.text.c_str());
  Log::errorW(kTag, L"%s", box.text.c_str());
}

// A box is logged once as it is shown, with what it says: how many it
// tells, when several.
void logShown(const Box& box) {
  switch (box.kind) {
    case Box::Kind::Error: return logError(box.text);
    case Box::Kind::Exception: return logException(toUtf8(box.text));
    case Box::Kind::Warning:
      return Log::warnW("System::Notice::showWarning", L"[%s] %s", box.caption.c_str(), box.text.c_str());
  }
}

void showBox(const Box& box) {
  switch (box.kind) {
    case Box::Kind::Error: return showErrorBox(box.text);
    case Box::Kind::Exception: return showExceptionBox(toUtf8(box.text));
    case Box::Kind::Warning:
      if (auto warning = neighbours().showWarning) warning(box.text, box.caption);
      return;
  }
}

void showBoxes(const std::vector<Box>& boxes) {
  Box shown = boxes.front();
  if (boxes.size() > 1) shown.text = together(boxes);
  logShown(shown);
  showBox(shown);
}

// Whether a box may show now; else what frees the way is asked to try
// again.
bool wayIsFree(Turn& t) {
  if (t.showing || t.holding > 0 || t.waiting.empty()) return false;
  if (t.questions > 0 || wayIsHeld(t)) {
    t.afterWait = true;
    return false;
  }
  if (Platform::UiThread::inModalLoop()) {
    Platform::UiThread::afterModalLoops(&whenFree);
    return false;
  }
  return true;
}

// Shows one box of what waits; false when none was due.
bool showOne(Turn& t) {
  const std::vector<Box> boxes = takeNext(t);
  if (boxes.empty()) return false;
  t.showing = true;
  struct Shown {
    Turn& t;
    ~Shown() { t.showing = false; }
  } shown{t};
  showBoxes(boxes);
  return true;
}

void whenFree() {
  Turn& t = turn();
  while (wayIsFree(t) && showOne(t)) {
    // Posted: the task that told it goes on first, and the next box does
    // not open from inside it. Without a loop to post to, none can hold it.
    if (t.waiting.empty() || Platform::UiThread::post(&whenFree)) return;
  }
}

}  // namespace

void showException(const std::string& text) {
  logException(text);
  showExceptionBox(text);
}

void showError(const std::wstring& text) { logAndShowError(text); }

void showTranslatedError(const std::wstring& text) { logAndShowError(message(text.c_str())); }

void showWarning(const std::wstring& text, const std::wstring& caption) {
  if (auto box = neighbours().showWarning) return box(text, caption);
  Log::warnW("System::Notice::showWarning", L"[%s] %s", caption.c_str(), text.c_str());
}

void postWarning(const std::wstring& text) {
  static constexpr const wchar_t* kCaption = L"Tavren Montax2";
  if (!post([text] { tell({Box::Kind::Warning, text, kCaption, nullptr, {}}); })) showWarning(text, kCaption);
}

void showNote(const std::wstring& text) {
  if (auto note = neighbours().showNote) note(text);
}

void tell(Box box) {
  Turn& t = turn();
  for (Box& other : t.waiting) {
    if (box.subject != nullptr && other.subject == box.subject) {
      if (other.text != box.text) logTold(box);
      other = std::move(box);
      return;
    }
    if (other.kind == box.kind && other.caption == box.caption && other.text == box.text) return;
  }
  logTold(box);
  t.waiting.push_back(std::move(box));
  whenFree();
}

void tellError(const std::wstring& text) { tell({Box::Kind::Error, message(text.c_str()), {}, nullptr, {}}); }

void tellException(const std::string& text) { tell({Box::Kind::Exception, toWide(text), {}, nullptr, {}}); }

struct Gathering::Tasks {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;

  // The last scope has ended: the tasks run as one, and what they tell is
  // shown after the last of them.
  ~Tasks() {
    if (tasks.empty()) return;
    postTask([tasks = std::move(tasks)] {
      Turn& t = turn();
      ++t.holding;
      try {
        for (const std::function<void()>& task : tasks) task();
      } catch (...) {
        --t.holding;
        throw;
      }
      --t.holding;
      whenFree();
    });
  }
};

namespace {
thread_local Gathering* t_gathering = nullptr;
}  // namespace

Gathering::Gathering() : Gathering(current()) {}

Gathering::Gathering(std::shared_ptr<Tasks> tasks)
    : tasks_(tasks ? std::move(tasks) : std::make_shared<Tasks>()), previous_(t_gathering) {
  t_gathering = this;
}

Gathering::~Gathering() { t_gathering = previous_; }

std::shared_ptr<Gathering::Tasks> Gathering::current() {
  return t_gathering != nullptr ? t_gathering->tasks_ : nullptr;
}

bool post(std::function<void()> task) {
  if (!Platform::UiThread::isBound()) return false;
  if (t_gathering == nullptr) return postTask(std::move(task));
  Gathering::Tasks& gathered = *t_gathering->tasks_;
  std::lock_guard lock(gathered.mutex);
  gathered.tasks.push_back(std::move(task));
  return true;
}

namespace {
// The hold of one count of the way; it ends when its last copy goes.
WayHold holdOf(int Turn::*count) {
  Turn& t = turn();
  ++(t.*count);
  return WayHold(&t, [count](void*) {
    const auto release = [count] {
      Turn& t = turn();
      --(t.*count);
      if (t.following == 0) {
        stopPatience(t);
        t.lapsed = false;
      } else if (t.held == 0 && t.patience == 0 && !t.lapsed) {
        // The hand is off: what it set going holds the way a while only.
        t.patience = Platform::UiThread::setTimer(0, kFollowingPatience, [](std::uintptr_t) {
          Turn& t = turn();
          stopPatience(t);
          t.lapsed = true;
          if (!wayIsHeld(t) && std::exchange(t.afterWait, false)) whenFree();
        });
      }
      if (wayIsHeld(t) || !std::exchange(t.afterWait, false)) return;
      whenFree();
    };
    // Posted, also from the user-interface thread: what let go goes on
    // first, and no box opens from inside it.
    if (!Platform::UiThread::post(release) && Platform::UiThread::isCurrent()) release();
  });
}
}  // namespace

WayHold holdWay() {
  if (!Platform::UiThread::isCurrent()) return nullptr;
  Turn& t = turn();
  stopPatience(t);
  t.lapsed = false;
  return holdOf(&Turn::held);
}

WayHold holdWayFurther() {
  if (!Platform::UiThread::isCurrent() || !wayIsHeld(turn())) return nullptr;
  return holdOf(&Turn::following);
}

void tellWaiting() {
  runPostedNow();
  Turn& t = turn();
  // Inside a box, a question or a gathering's tasks it still waits for them.
  while (!t.waiting.empty() && !t.showing && t.holding == 0 && t.questions == 0 &&
         !Platform::UiThread::inModalLoop()) {
    if (!showOne(t)) break;
  }
  whenFree();
}

void forgetTurn() { turn() = Turn{}; }

Question::Question() { ++turn().questions; }

Question::~Question() {
  Turn& t = turn();
  if (--t.questions > 0 || !std::exchange(t.afterWait, false)) return;
  // Posted, not run here: the code that asked goes on with the answer first.
  if (!Platform::UiThread::post(&whenFree)) whenFree();
}

}  // namespace System::Notice
