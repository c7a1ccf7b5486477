#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/file_name.h"

namespace TestSupport {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("tavren-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long heapSmapsKib(const std::string& smaps, const std::string& field) {
  std::istringstream maps(smaps);
  long total = 0;
  bool inHeap = false;
  for (std::string line; std::getline(maps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
        line.find(' ') > line.find('-')) {
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    } else if (inHeap && line.rfind(field + ":", 0) == 0) {
      total += std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
  }
  return total;
}

std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  const auto crc = [](const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& typeAndData) {
    return be32(static_cast<std::uint32_t>(typeAndData.size() - 4)) + typeAndData + be32(crc(typeAndData));
  };
  // 8-bit RGB, no interlace.
  const std::string header = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk(header) + chunk("IDAT");
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) previous_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (previous_)
    setenv(name_.c_str(), previous_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

pid_t threadId() { return ::gettid(); }

bool isBlocked(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

std::string exceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // The limit's signal would end the process; the write must fail instead.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &previous_);
  rlimit limit = previous_;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}

FullDisk::FullDisk() {
  mounted_ = mount("tavren-test", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0777") == 0;
}

FullDisk::~FullDisk() {
  if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
}

void FullDisk::fill(const std::string& name) {
  const int fd = open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // A last partial page.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

bool setFileFlags(const std::filesystem::path& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return set;
}

namespace {

constexpr int kChildBoundMs = 60000;

// The child's end makes its pidfd readable.
bool waitForEnd(pid_t child, int milliseconds) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended{pidfd, POLLIN, 0};
  const bool inTime = pidfd >= 0 && poll(&ended, 1, milliseconds) == 1;
  if (pidfd >= 0) close(pidfd);
  return inTime;
}

// Waits for the child within the bound, else kills it; its wait status,
// or none when it had to be killed.
std::optional<int> reap(pid_t child, int milliseconds) {
  const bool inTime = waitForEnd(child, milliseconds);
  if (!inTime) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return inTime ? std::optional<int>(status) : std::nullopt;
}

constexpr uid_t kNobody = 65534;

}  // namespace

int runKilledAtFileSize(rlim_t bytes, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    work();
    _exit(0);
  }
  if (child < 0) return 0;
  const std::optional<int> status = reap(child, kChildBoundMs);
  return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
}

uid_t unprivilegedUser() { return geteuid() == 0 ? kNobody : geteuid(); }
gid_t unprivilegedGroup() { return geteuid() == 0 ? kNobody : getegid(); }

namespace {

// In a child: becomes the user whom permissions stop.
bool dropPrivileges() {
  return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

}  // namespace

bool runUnprivilegedKilledAfter(std::chrono::microseconds delay, const std::function<void()>& work, int signalled) {
  const pid_t child = fork();
  if (child == 0) {
    if (dropPrivileges()) work();
    _exit(0);
  }
  if (child < 0) return false;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd events[2] = {{pidfd, POLLIN, 0}, {signalled, POLLIN, 0}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(delay - seconds).count())};
  const bool endedFirst = pidfd >= 0 && ppoll(events, signalled >= 0 ? 2 : 1, &wait, nullptr) > 0 &&
                          (events[0].revents & POLLIN) != 0 && (events[1].revents & POLLIN) == 0;
  if (pidfd >= 0) close(pidfd);
  if (!endedFirst) kill(child, SIGKILL);
  const std::optional<int> status = reap(child, kChildBoundMs);
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
}

namespace {

// In a child: a file system of so many bytes at folder, seen by this
// process alone, owned by the user whom permissions stop.
bool mountSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755,uid=" +
                              std::to_string(unprivilegedUser()) + ",gid=" + std::to_string(unprivilegedGroup());
  return mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// Runs work in a child as the user whom permissions stop, after prepare
// (as this process's user); what work returned, or why it did not run.
std::string runInChild(const std::function<bool()>& prepare, const char* unprepared,
                       const std::function<std::string()>& work) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string result;
    if (!prepare()) {
      result = unprepared;
    } else if (!dropPrivileges()) {
      result = "(privileges kept)";
    } else {
      try {
        result = work();
      } catch (const std::exception& e) {
        result = std::string("(exception) ") + e.what();
      }
    }
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = write(channel[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    return "(no child)";
  }
  std::string result;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildBoundMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd readable{channel[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[4096];
    const ssize_t n = read(channel[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  if (!reap(child, static_cast<int>(std::max<std::int64_t>(left.count(), 0)))) return "(child did not end)";
  return result;
}

}  // namespace

std::string runUnprivileged(const std::function<std::string()>& work) {
  return runInChild([] { return true; }, "", work);
}

std::string runUnprivilegedOnSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes,
                                       const std::function<std::string()>& work) {
  return runInChild([&] { return mountSmallDisk(folder, bytes); }, kNoSmallDisk, work);
}

FolderVariables::FolderVariables() {
  std::filesystem::create_directories(install_.path() / "data");
  System::FileName::setInstallFolderForTesting(install_.path().wstring());
  System::FileName::initializeVariableList();
}

FolderVariables::~FolderVariables() { System::FileName::setInstallFolderForTesting(L""); }

namespace {
std::mutex g_mutex;
std::vector<LogCapture::Entry> g_entries;
}  // namespace

LogCapture::LogCapture() : previous_(System::Log::getHandler()) {
  clear();
  System::Log::setHandler(&LogCapture::onLog);
}

LogCapture::~LogCapture() { System::Log::setHandler(previous_); }

void LogCapture::onLog(const System::Log::Type& type, const char* tag, const char* message) {
  std::lock_guard lock(g_mutex);
  g_entries.push_back({type.name, tag, message});
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
  std::lock_guard lock(g_mutex);
  return g_entries;
}

std::vector<LogCapture::Entry> LogCapture::ofType(const std::string& type) const {
  std::vector<Entry> out;
  for (auto& e : entries())
    if (e.type == type) out.push_back(e);
  return out;
}

void LogCapture::clear() {
  std::lock_guard lock(g_mutex);
  g_entries.clear();
}

namespace {

// Runs the command to its end, its standard output to the descriptor when
// one is given; its exit status, -1 when a signal ended it. Throws when it
// cannot start.
int exitStatus(std::vector<std::string> command, int output) {
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("can not start " + command.front());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& arguments, int seconds) {
  std::vector<std::string> command = {"timeout", std::to_string(seconds)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  FILE* output = std::tmpfile();
  if (output == nullptr) throw std::runtime_error("no temporary file for " + arguments.front());
  ProgramRun run;
  try {
    run.status = exitStatus(std::move(command), fileno(output));
  } catch (...) {
    std::fclose(output);
    throw;
  }
  std::rewind(output);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), output)) > 0;) run.output.append(buffer, n);
  std::fclose(output);
  return run;
}

void runFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"timeout", "60", "ffmpeg", "-nostdin", "-v", "error", "-y"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (exitStatus(std::move(command), -1) != 0) throw std::runtime_error("ffmpeg failed");
}

std::string runFfprobe(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"ffprobe", "-v", "error"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ProgramRun run = runProgram(command, 60);
  if (run.status != 0) throw std::runtime_error("ffprobe failed");
  return std::move(run.output);
}

}  // namespace TestSupport
