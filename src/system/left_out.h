#pragma once
// What a piece of work leaves out of its result, told to the work that
// wanted it. A render listens while it draws an object; a picture refused
// for the memory budget, a texture the device refused or a medium that
// cannot be read is noted where it is refused, and the listener names the
// object and its frame (the end of an export lists them). A load run on
// another thread for callers that wait (PreLoadCache) collects the notes
// made while it ran, and each caller that takes its result passes them on
// to its own listener, so every drawing that goes without the result hears
// of it. A note where no one listens goes nowhere: the user was told
// otherwise.
#include <functional>
#include <string>

namespace System::LeftOut {

// Hears what was left out, in words for the user.
using Listener = std::function<void(const std::wstring& what)>;

// Tells the calling thread's listener that what was left out.
void note(const std::wstring& what);
// The same in the words every such note uses: why (a text of the
// "Message" table, translated here) over the subject (a file as shown).
// Returns the words told.
std::wstring note(const wchar_t* why, const std::wstring& subject);

// Makes the listener the calling thread's while it lives; the one before
// hears again after it.
class Listening {
 public:
  explicit Listening(Listener listener);
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  friend void note(const std::wstring& what);

  Listener listener_;
  Listening* previous_;
};

}  // namespace System::LeftOut
