#pragma once
// What a piece of work leaves out of its result, told to the work that
// wanted it. A render listens while it draws an object; a picture refused
// for the memory budget, a texture the device refused, a medium that
// cannot be read or a text cut at its bound is noted where it is met, and
// the listener names the object and its frame and tells the user: during an
// export at its end only, otherwise in the note's box. A load run on
// another thread for callers that wait (PreLoadCache) collects the notes
// made while it ran, and each caller that takes its result passes them on
// to its own listener, so every drawing that goes without the result hears
// of it and decides how it is told. Where no one listens, the note's box is
// posted as it stands.
#include <cstdint>
#include <functional>
#include <string>

namespace System::LeftOut {

// How a note is told where no export names it: the log of the drawing
// that goes without it serves, or an error box, shown once for each text
// in each round of the user's acts while the project stays open
// (Event::EventService::postErrorOnce).
enum class Box { None, Error };

struct Note {
  std::wstring what;  // in words for the user
  Box box = Box::None;
};

// Hears what was left out and sees that the user is told of it.
using Listener = std::function<void(const Note& note)>;

// Tells the calling thread's listener of it; without one, posts its box.
void note(const Note& note);
// The same in the words every such note uses: why (a text of the
// "Message" table, translated here) over the subject (a file as shown).
void note(const wchar_t* why, const std::wstring& subject, Box box = Box::None);
// Posts the note's box, if it has one: once for each text in the round
// (Event::EventService::userAct) the note was met in.
void postBox(const Note& note, std::uint64_t round);

// Makes the listener the calling thread's while it lives; the one before
// hears again after it. An empty listener hears nothing, and the notes
// made meanwhile post their boxes.
class Listening {
 public:
  explicit Listening(Listener listener);
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  friend void note(const Note& note);

  Listener listener_;
  Listening* previous_;
};

}  // namespace System::LeftOut
