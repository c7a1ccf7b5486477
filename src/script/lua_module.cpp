#include "script/lua_module.h"

#include <cstring>
#include <exception>

#include "system/exception.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {
constexpr char kPlace[] = "Plugin::LuaModule::loadModule";
}  // namespace

void LuaModule::loadModule(const std::wstring& fileName) {
  if (module_ != nullptr) return;
  System::Log::infoW("Plugin::LuaModule::loadModule", L"load script module [%s]", fileName.c_str());
  try {
    module_ = Platform::loadLibrary(System::toUtf8(fileName).c_str());
    if (module_ == nullptr) throw System::makeLastErrorException("LoadLibrary", kPlace);
#define TAVREN_LUA_RESOLVE(name, result, parameters)                                \
  {                                                                                 \
    void* address = Platform::getProcAddress(module_, #name);                       \
    if (address == nullptr) throw System::makeLastErrorException("GetProcAddress", kPlace); \
    std::memcpy(&name, &address, sizeof(address));                                  \
  }
    TAVREN_LUA_ENTRY_POINTS(TAVREN_LUA_RESOLVE)
#undef TAVREN_LUA_RESOLVE
    void* setMode = Platform::getProcAddress(module_, "luaJIT_setmode");
    std::memcpy(&luaJIT_setmode, &setMode, sizeof(setMode));
  } catch (const std::exception&) {
    freeModule();
    throw;
  }
}

void LuaModule::freeModule() {
  if (module_ == nullptr) return;
  System::Log::info("Plugin::LuaModule::freeModule", "free script module");
  Platform::freeLibrary(module_);
  module_ = nullptr;
}

}  // namespace Plugin
