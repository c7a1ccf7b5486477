#include "system/left_out.h"

#include <utility>

#include "system/translate_service.h"

namespace System::LeftOut {
namespace {
thread_local Listening* t_listening = nullptr;
}  // namespace

Listening::Listening(Listener listener) : listener_(std::move(listener)), previous_(t_listening) { t_listening = this; }

Listening::~Listening() { t_listening = previous_; }

void note(const std::wstring& what) {
  if (t_listening != nullptr && t_listening->listener_) t_listening->listener_(what);
}

std::wstring note(const wchar_t* why, const std::wstring& subject) {
  std::wstring what = Translate::translate(Translate::Table::Message, why) + (L"\n" + subject);
  note(what);
  return what;
}

}  // namespace System::LeftOut
