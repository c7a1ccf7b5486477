#include "plugin/user_interface.h"

namespace Plugin {
namespace {

bool g_enabled = true;

MessageHook& hook() {
  static MessageHook current;
  return current;
}

}  // namespace

bool isUserInterfaceEnabled() { return g_enabled; }

const MessageHook& getUserInterfaceMessageHook() { return hook(); }

void setUserInterfaceEnabled(bool enabled, MessageHook messageHook) {
  if (enabled == g_enabled) return;
  g_enabled = enabled;
  hook() = std::move(messageHook);
}

}  // namespace Plugin
