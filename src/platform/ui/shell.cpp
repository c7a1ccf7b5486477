#include "platform/ui/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/os/codepage.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"

extern char** environ;

namespace Platform::Ui {

namespace {

constexpr const char* kOpener = "xdg-open";

// Starts the opener with the target as its one argument: no input, none of
// our descriptors, default signals, its own session. 0 or the spawn error.
int startOpener(const std::string& argument, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(argument.c_str()), nullptr};
  const int error = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// The opener's verdict comes when it ends, which may be long after (some
// run the program they chose in the foreground): a thread of its own waits.
void reportWhenRefused(pid_t pid, std::function<void()> failed) {
  std::thread([pid, failed = std::move(failed)]() mutable {
    int status = 0;
    pid_t ended = -1;
    do {
      ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    const bool taken = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!taken && failed) UiThread::post(std::move(failed));
  }).detach();
}

}  // namespace

void shellOpen(const std::wstring& target, std::function<void()> failed) {
  if (isDialogTestMode()) {
    DialogScript& script = dialogScript();
    script.shellOpened.push_back(target);
    bool taken = true;
    if (!script.shellAnswers.empty()) {
      taken = script.shellAnswers.front();
      script.shellAnswers.pop_front();
    }
    // As the opener's verdict, after the call.
    if (!taken && failed) UiThread::post(std::move(failed));
    return;
  }
  pid_t pid = 0;
  if (startOpener(pathToBytes(target), pid) != 0) {
    if (failed) failed();
    return;
  }
  reportWhenRefused(pid, std::move(failed));
}

}  // namespace Platform::Ui
