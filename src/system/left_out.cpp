#include "system/left_out.h"

#include <utility>

#include "system/event_service.h"
#include "system/translate_service.h"

namespace System::LeftOut {
namespace {
thread_local Listening* t_listening = nullptr;
}  // namespace

Listening::Listening(Listener listener) : listener_(std::move(listener)), previous_(t_listening) { t_listening = this; }

Listening::~Listening() { t_listening = previous_; }

void note(const Note& note) {
  if (t_listening != nullptr && t_listening->listener_) return t_listening->listener_(note);
  postBox(note, Event::EventService::userAct());
}

void note(const wchar_t* why, const std::wstring& subject, Box box) {
  note(Note{Translate::translate(Translate::Table::Message, why) + (L"\n" + subject), box});
}

void postBox(const Note& note, std::uint64_t round) {
  if (note.box == Box::Error) Event::EventService::postErrorOnce(note.what, round);
}

}  // namespace System::LeftOut
