#include "platform/os/error.h"

#include <cerrno>

namespace Platform {

namespace {
thread_local std::uint32_t t_lastError = 0;

struct Message {
  std::uint32_t code;
  const char* text;
};

// Texts of the codes this system raises or maps from errno.
constexpr Message kWin32Messages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {21, "The device is not ready."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {132, "The file pointer cannot be set on the specified device or file."},
    {145, "The directory is not empty."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {233, "No process is on the other end of the pipe."},
    {267, "The directory name is invalid."},
    {298, "Too many posts were made to a semaphore."},
    {1400, "Invalid window handle."},
    {1418, "Thread does not have a clipboard open."},
    {1444, "Invalid thread identifier."},
    {1460, "This operation returned because the timeout period expired."},
    {1921, "The name of the file cannot be resolved by the system."},
};

constexpr Message kHresultMessages[] = {
    {0x80004001u, "Not implemented"},
    {0x80004003u, "Invalid pointer"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x887A0001u, "The application made a call that is invalid."},
    {0x887A0004u, "The specified device interface or feature level is not supported on this system."},
    {0x887A0005u, "The GPU device instance has been suspended."},
};
}  // namespace

std::uint32_t getLastError() { return t_lastError; }
void setLastError(std::uint32_t code) { t_lastError = code; }

std::uint32_t win32FromErrno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_BUSY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case ENXIO: return ERROR_NOT_READY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_READ_FAULT;
    default: return ERROR_INVALID_FUNCTION;
  }
}

std::uint32_t setLastErrorFromErrno(int e) {
  const std::uint32_t code = win32FromErrno(e);
  t_lastError = code;
  return code;
}

HRESULT hresultFromWin32(std::int64_t code) {
  if (code <= 0) return static_cast<HRESULT>(code);
  return static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

std::string systemMessage(HRESULT hr) {
  const auto u = static_cast<std::uint32_t>(hr);
  if (u == 0 || (u & 0xFFFF0000u) == 0x80070000u) {
    const std::uint32_t code = u & 0xFFFFu;
    for (const auto& m : kWin32Messages)
      if (m.code == code) return m.text;
    return {};
  }
  for (const auto& m : kHresultMessages)
    if (m.code == u) return m.text;
  return {};
}

}  // namespace Platform
