#include "system/exception.h"
#include "system/setup_problem.h"

#include <cstdarg>

#include "system/log.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace System {

namespace {

constexpr const char* kTag = "Exception";

// Logs the ERROR line (unless its catcher logs what it means) and builds the
// exception from the composed text, both cut to the composition buffer.
Exception compose(const std::string& logLine, const std::string& text, bool logged = true) {
  if (logged) {
    char line[kExceptionBufferSize];
    formatTo(line, sizeof(line), "%s", logLine.c_str());
    Log::write(Log::errorType, kTag, line);
  }
  char buffer[kExceptionBufferSize];
  formatTo(buffer, sizeof(buffer), "%s", text.c_str());
  return Exception(buffer);
}

std::string cut(std::string text) {
  if (text.size() >= kExceptionBufferSize) text.resize(utf8Prefix(text, kExceptionBufferSize - 1));
  return text;
}

}  // namespace

std::string getSystemMessage(HRESULT hr) {
  std::string message = Platform::systemMessage(hr);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? std::string("unknown error") : message;
}

HRESULT hresultFromWin32(std::int64_t code) { return Platform::hresultFromWin32(code); }

Exception makeHresultException(const char* function, const char* place, HRESULT hr) {
  const std::string message = getSystemMessage(hr);
  const auto code = static_cast<unsigned>(hr);
  // A refusal that its catcher names is logged there, as left out.
  const bool named = hr == Platform::E_OUTOFMEMORY && MemoryBudget::refusalsNamed();
  return compose(format("%s() failed in %s() [%s] (HRESULT: 0x%08X)", function, place, message.c_str(), code),
                 format("%s() failed.\n\n[Note]\nHRESULT: 0x%08X\n%s\n\n[Place]\n%s()", function, code,
                        message.c_str(), place),
                 !named);
}

Exception makeLastErrorException(const char* function, const char* place) {
  return makeHresultException(function, place, hresultFromWin32(Platform::getLastError()));
}

Exception makeCreateDirectoryException(std::uint32_t code) {
  return makeHresultException("SHCreateDirectory", "System::File::createDirectory", hresultFromWin32(code));
}

Exception makeWin32ErrorException(const char* place, std::uint32_t code) {
  const std::string message = getSystemMessage(hresultFromWin32(code));
  return compose(format("%s in %s()", message.c_str(), place),
                 format("%s\n\n[Place]\n%s()", message.c_str(), place));
}

Exception makeException(const char* place, const char* message, const char* note) {
  if (note == nullptr)
    return compose(format("%s in %s()", message, place), format("%s\n\n[Place]\n%s()", message, place));
  return compose(format("%s in %s() [%s]", message, place, note),
                 format("%s\n\n[Note]\n%s\n\n[Place]\n%s()", message, note, place));
}

SetupProblem makeSetupProblem(const char* place, const std::string& text) {
  return SetupProblem(compose(format("%s in %s()", text.c_str(), place), cut(text)).what());
}

Exception makeFormattedException(const char* place, const char* message, const wchar_t* fmt, ...) {
  wchar_t note[kExceptionBufferSize];
  va_list args;
  va_start(args, fmt);
  vformatTo(note, kExceptionBufferSize, fmt, args);
  va_end(args);
  const std::string utf8 = cut(toUtf8(note));
  return makeException(place, message, utf8.c_str());
}

Exception makeStructuredException(const char* function, const char* place, const ExceptionReport& report) {
  const char* module = report.module.c_str();
  return compose(format("%s() structured exception in %s() [Code: 0x%08X Address: 0x%p Module: %s]", function,
                        place, report.code, report.address, module),
                 format("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%p\nModule: %s\n\n[Place]\n%s()",
                        function, report.code, report.address, module, place));
}

Exception makePluginStructuredException(const char* function, const char* place, const ExceptionReport& report,
                                        const std::wstring& pluginPath) {
  const char* module = report.module.c_str();
  const std::string plugin = toUtf8(pluginPath);
  return compose(
      format("%s() structured exception in %s() [Code: 0x%08X Address: 0x%p Module: %s Plugin: %s]", function,
             place, report.code, report.address, module, plugin.c_str()),
      format("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%p\nModule: %s\n\n[Place]\n%s()"
             "\n\n[Plugin]\n%s",
             function, report.code, report.address, module, place, plugin.c_str()));
}

int getModuleOfAddress(const Platform::FaultReport& fault, ExceptionReport& report) {
  report.address = fault.address;
  report.code = fault.code;
  report.module = "unknown";
  std::string module = Platform::moduleOfAddress(fault.address);
  if (!module.empty()) {
    if (module.size() > 256) module.resize(256);
    report.module = module;
  }
  return 1;
}

namespace detail {
bool runGuarded(void (*run)(void*), void* context, ExceptionReport& report) {
  Platform::FaultReport fault;
  if (Platform::callGuarded(run, context, fault)) return true;
  getModuleOfAddress(fault, report);
  return false;
}
}  // namespace detail

}  // namespace System
