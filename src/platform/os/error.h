#pragma once
// Error codes in the shape the rest of the system expects: Win32 error numbers
// kept per thread as the "last error", and HRESULT values for failed calls.
#include <cstdint>
#include <string>

namespace Platform {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);

inline bool failed(HRESULT hr) { return hr < 0; }
inline bool succeeded(HRESULT hr) { return hr >= 0; }

// Win32 error numbers the system raises or meets.
enum Win32Error : std::uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_OUTOFMEMORY = 14,
  ERROR_NOT_READY = 21,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_SEEK_ON_DEVICE = 132,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BUSY = 170,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_FILE_TOO_LARGE = 223,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_DIRECTORY = 267,
  ERROR_TOO_MANY_POSTS = 298,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_CLIPBOARD_NOT_OPEN = 1418,
  ERROR_INVALID_THREAD_ID = 1444,
  ERROR_TIMEOUT = 1460,
  ERROR_CANT_RESOLVE_FILENAME = 1921,
};

// The calling thread's last Win32 error.
std::uint32_t getLastError();
void setLastError(std::uint32_t code);
// Maps an errno value to its Win32 number and stores it as the last error.
std::uint32_t setLastErrorFromErrno(int errnoValue);
std::uint32_t win32FromErrno(int errnoValue);

// A Win32 code above 0 becomes 0x80070000 | (code & 0xFFFF); others stay.
HRESULT hresultFromWin32(std::int64_t code);

// The system's message text for a code, without trailing line breaks or
// blanks; empty when the system has none.
std::string systemMessage(HRESULT hr);

}  // namespace Platform
