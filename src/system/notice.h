#pragma once
// How the system shows an exception or an error text to the user. Both log
// first ("show exception dialog.\n%s", "show error dialog.\n%s"), then go to
// the boxes installed in the system's port (system/neighbours.h); without
// them the text goes to standard error, or a warning to the log, so nothing
// ever blocks where no user interface exists.
//
// A box the program raises on its own (a failure met while drawing, a text
// posted from another thread) is told, not shown: told boxes are shown one
// at a time, never inside another box's or a dialog's loop, never over an
// open question and never while the way is held (holdWay), each once the
// way is free. Those that wait together and open with the same line (the
// same failure) are shown in one box that says how many there are and
// names the first few. Each is logged in its own words when it is told,
// and a box once as it is shown, with how many it tells.
#include <functional>
#include <memory>
#include <string>

namespace System::Notice {

void showException(const std::string& text);
void showError(const std::wstring& text);
// The same, but the box and its log line show the text's translation from
// the "Message" table while a language file is loaded.
void showTranslatedError(const std::wstring& text);
// The warning box with an OK button.
void showWarning(const std::wstring& text, const std::wstring& caption);
// The same with the program's name for caption, from any thread: posted to
// the user-interface thread and told, or shown at once where there is none.
void postWarning(const std::wstring& text);
// Tells the text in the status bar, where the user sees it without being
// interrupted, until another note; the empty text takes it away. It is not
// logged: the caller logs what it tells. User-interface thread only.
void showNote(const std::wstring& text);

// A box told rather than shown.
struct Box {
  enum class Kind { Error, Exception, Warning };
  Kind kind = Kind::Error;
  std::wstring text;     // as shown: already in the interface's language
  std::wstring caption;  // a warning's
  // A later box of the same subject that comes while this one waits takes
  // its place (the latest failure of an object); none when null.
  const void* subject = nullptr;
  // Asked just before the box is shown: false drops it (its object went).
  std::function<bool()> due;
};
// Shows the box when the way is free, else when it is. User-interface
// thread only.
void tell(Box box);
// An error text, translated as showTranslatedError does.
void tellError(const std::wstring& text);
void tellException(const std::string& text);

// Posts the task to the user-interface thread. While a Gathering lives on
// the calling thread the task waits instead, and the gathering's tasks run
// together once the last of its scopes has ended, so that the boxes they
// tell (a frame's failures) come together. False, and the task dropped,
// when no user-interface thread exists.
bool post(std::function<void()> task);

// One gathering may span threads: a render's object tasks join the one of
// the walk that queued them.
class Gathering {
 public:
  struct Tasks;
  // Joins the calling thread's gathering, or begins one.
  Gathering();
  // Joins the given one (none: begins one).
  explicit Gathering(std::shared_ptr<Tasks> tasks);
  ~Gathering();
  Gathering(const Gathering&) = delete;
  Gathering& operator=(const Gathering&) = delete;
  // The calling thread's, to hand to another thread; null when none.
  static std::shared_ptr<Tasks> current();

 private:
  friend bool post(std::function<void()> task);

  std::shared_ptr<Tasks> tasks_;
  Gathering* previous_;
};

// Told boxes also wait while the way is held: by a press the user holds
// (a box would cut the gesture), and by what it set going until that is
// done (holdWayFurther: a preview asked for meanwhile, whose refusals and
// those of the frames it replaces are one burst). Taken on the
// user-interface thread (elsewhere it holds nothing); the hold ends when
// the last copy goes, on any thread, and what waited is shown after.
using WayHold = std::shared_ptr<void>;
WayHold holdWay();
// A hold only while the way is held already; none otherwise. Once every
// press has ended these hold the way a few seconds more at most.
WayHold holdWayFurther();

// Tells now what waits (and what was posted to be told), whatever holds
// the way: the program may end next. Only an open box, question or
// dialog still keeps it waiting. User-interface thread only.
void tellWaiting();

// Drops the boxes waiting and every hold and question counted: for a
// process whose user-interface loop has ended, before another begins (a
// test program's next test). Each box was logged when it was told.
void forgetTurn();

// A question is open while one of these lives (user-interface thread).
class Question {
 public:
  Question();
  ~Question();
  Question(const Question&) = delete;
  Question& operator=(const Question&) = delete;
};

}  // namespace System::Notice
