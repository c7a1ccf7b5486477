#include "system/left_out.h"

#include <utility>

namespace System::LeftOut {
namespace {
thread_local Listening* t_listening = nullptr;
}  // namespace

Listening::Listening(Listener listener) : listener_(std::move(listener)), previous_(t_listening) { t_listening = this; }

Listening::~Listening() { t_listening = previous_; }

void note(const std::wstring& what) {
  if (t_listening != nullptr && t_listening->listener_) t_listening->listener_(what);
}

}  // namespace System::LeftOut
