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
    const auto optional = [this](auto& entry, const char* name) {
      void* address = Platform::getProcAddress(module_, name);
      std::memcpy(&entry, &address, sizeof(address));
    };
    optional(luaJIT_setmode, "luaJIT_setmode");
    optional(luaJIT_profile_start, "luaJIT_profile_start");
    optional(luaJIT_profile_stop, "luaJIT_profile_stop");
    optional(luaL_loadbufferx, "luaL_loadbufferx");
    optional(lua_loadx, "lua_loadx");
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
