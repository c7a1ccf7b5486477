#pragma once
// Composed exceptions. Each builder writes one ERROR line tagged "Exception"
// when it builds the text, then returns the exception for the caller to throw.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/os/error.h"
#include "platform/os/guard.h"

namespace System {

using Exception = std::runtime_error;
using Platform::HRESULT;

constexpr std::size_t kExceptionBufferSize = 1024;

// What a structured-exception guard reports.
struct ExceptionReport {
  void* address = nullptr;
  std::uint32_t code = 0;
  std::string module = "unknown";  // at most 256 characters
};

// The system message of an HRESULT, "unknown error" when there is none.
std::string getSystemMessage(HRESULT hr);
HRESULT hresultFromWin32(std::int64_t code);

Exception makeHresultException(const char* function, const char* place, HRESULT hr);
// What a layer call that failed for want of memory (E_OUTOFMEMORY) throws:
// the same text, so that a caller can tell the user why.
struct OutOfMemoryException : Exception {
  explicit OutOfMemoryException(const Exception& e) : Exception(e) {}
};
// Throws makeHresultException when a layer call failed.
inline void checkHresult(HRESULT hr, const char* function, const char* place) {
  if (hr == Platform::E_OUTOFMEMORY) throw OutOfMemoryException(makeHresultException(function, place, hr));
  if (Platform::failed(hr)) throw makeHresultException(function, place, hr);
}
Exception makeLastErrorException(const char* function, const char* place);
Exception makeCreateDirectoryException(std::uint32_t code);
Exception makeWin32ErrorException(const char* place, std::uint32_t code);
Exception makeException(const char* place, const char* message, const char* note = nullptr);
Exception makeFormattedException(const char* place, const char* message, const wchar_t* format, ...);
Exception makeStructuredException(const char* function, const char* place, const ExceptionReport& report);
Exception makePluginStructuredException(const char* function, const char* place, const ExceptionReport& report,
                                        const std::wstring& pluginPath);

// The filter of a guard: fills the report from the fault and the module that
// holds its address. Always answers that the guard handles the fault (1).
int getModuleOfAddress(const Platform::FaultReport& fault, ExceptionReport& report);

namespace detail {
template <typename F>
struct GuardedCall {
  F* function;
  std::optional<std::conditional_t<std::is_void_v<std::invoke_result_t<F&>>, bool,
                                   std::invoke_result_t<F&>>>
      result;
  std::exception_ptr error;

  static void run(void* context) {
    auto* self = static_cast<GuardedCall*>(context);
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        (*self->function)();
        self->result.emplace(true);
      } else {
        self->result.emplace((*self->function)());
      }
    } catch (...) {
      self->error = std::current_exception();
    }
  }
};

bool runGuarded(void (*run)(void*), void* context, ExceptionReport& report);
}  // namespace detail

// Calls f under a structured-exception guard: a fault inside becomes
// makeStructuredException(function, place, ...) (or the plugin variant when a
// plugin path is given). Exceptions thrown by f pass through unchanged.
template <typename F>
decltype(auto) guardedCall(const char* function, const char* place, F&& f,
                           const std::wstring* pluginPath = nullptr) {
  using Result = std::invoke_result_t<F&>;
  detail::GuardedCall<std::remove_reference_t<F>> call{&f, std::nullopt, nullptr};
  ExceptionReport report;
  if (!detail::runGuarded(&decltype(call)::run, &call, report)) {
    if (pluginPath != nullptr) throw makePluginStructuredException(function, place, report, *pluginPath);
    throw makeStructuredException(function, place, report);
  }
  if (call.error) std::rethrow_exception(call.error);
  if constexpr (!std::is_void_v<Result>) return Result(std::move(*call.result));
}

}  // namespace System
