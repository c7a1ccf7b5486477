#include "platform/os/path_state.h"

#include <sys/stat.h>

namespace Platform {

PathState getPathState(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  PathState state;
  state.type = S_ISREG(st.st_mode) ? PathType::File : S_ISDIR(st.st_mode) ? PathType::Directory : PathType::Other;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = static_cast<std::uint64_t>(st.st_size);
  constexpr std::int64_t kBillion = 1000000000;
  state.modified = std::int64_t{st.st_mtim.tv_sec} * kBillion + st.st_mtim.tv_nsec;
  state.changed = std::int64_t{st.st_ctim.tv_sec} * kBillion + st.st_ctim.tv_nsec;
  return state;
}

}  // namespace Platform
