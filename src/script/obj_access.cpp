// The engine's own reads and writes of the obj fields and the package
// paths. The tables are the script's: a metamethod of obj, of the global
// table or of package may run, raise or loop, and a state at its memory
// limit may fail to allocate a key. So every access is one protected call
// (lua_cpcall, which also makes its closure inside the protection) within
// the run's time limit, and what fails is the run's script error.
#include <cstring>

#include "effect/script_effect.h"
#include "script/script_instance.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/text.h"

namespace Plugin {

// One access, read and written by a function that holds nothing of C++
// while the library may raise.
struct TableAccess {
  enum Kind { Check, GetNumbers, SetNumbers, SetBoolean, SetText };
  Kind kind;
  const char* table;  // a global
  const char* field;
  bool flag;
  const char* text;
  bool isTable;  // what the global held
  // The fields GetNumbers reads and SetNumbers writes.
  ScriptPluginInstance::Field* read = nullptr;
  const ScriptPluginInstance::Field* written = nullptr;
  std::size_t count = 0;
};

namespace {

int accessEntry(Lua::State* L) {
  const LuaModule& lua = *currentModule;
  auto& request = *static_cast<TableAccess*>(lua.lua_touserdata(L, 1));
  lua.lua_getfield(L, Lua::kGlobalsIndex, request.table);
  request.isTable = lua.lua_type(L, -1) == Lua::kTypeTable;
  if (!request.isTable) return 0;
  switch (request.kind) {
    case TableAccess::Check:
      break;
    case TableAccess::GetNumbers:
      for (std::size_t i = 0; i < request.count; ++i) {
        lua.lua_getfield(L, -1, request.read[i].name);
        request.read[i].value = lua.lua_tonumber(L, -1);
        lua.pop(L, 1);
      }
      break;
    case TableAccess::SetNumbers:
      for (std::size_t i = 0; i < request.count; ++i) {
        lua.lua_pushnumber(L, request.written[i].value);
        lua.lua_setfield(L, -2, request.written[i].name);
      }
      break;
    case TableAccess::SetBoolean:
      lua.lua_pushboolean(L, request.flag ? 1 : 0);
      lua.lua_setfield(L, -2, request.field);
      break;
    case TableAccess::SetText:
      lua.lua_pushstring(L, request.text);
      lua.lua_setfield(L, -2, request.field);
      break;
  }
  return 0;
}

[[noreturn]] void objMissing() {
  throw System::makeException("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                              "obj table not defined");
}

TableAccess objAccess(TableAccess::Kind kind, const char* field) {
  return TableAccess{kind, "obj", field, false, nullptr, false};
}

}  // namespace

void LuaInstance::access(TableAccess& request) {
  // Inside the run's fault guard.
  if (plugin_.module.lua_cpcall(state_, &accessEntry, &request) != 0) throwScriptError();
}

LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) {
  TableAccess request = objAccess(TableAccess::Check, nullptr);
  instance.access(request);
  if (!request.isTable) objMissing();
}

void LuaInstance::pushObj() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::pushObj();
}

void LuaInstance::pullObj() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::pullObj();
}

double LuaInstance::getFieldNumber(const char* name) {
  Field field{name, 0};
  getFieldNumbers({&field, 1});
  return field.value;
}

void LuaInstance::setFieldNumber(const char* name, double value) {
  const Field field{name, value};
  setFieldNumbers({&field, 1});
}

// Each list of fields is one protected call.
void LuaInstance::getFieldNumbers(std::span<Field> fields) {
  TableAccess request = objAccess(TableAccess::GetNumbers, nullptr);
  request.read = fields.data();
  request.count = fields.size();
  access(request);
  if (!request.isTable) objMissing();
}

void LuaInstance::setFieldNumbers(std::span<const Field> fields) {
  TableAccess request = objAccess(TableAccess::SetNumbers, nullptr);
  request.written = fields.data();
  request.count = fields.size();
  access(request);
  if (!request.isTable) objMissing();
}

void LuaInstance::setFieldBoolean(const char* name, bool value) {
  TableAccess request = objAccess(TableAccess::SetBoolean, name);
  request.flag = value;
  access(request);
  if (!request.isTable) objMissing();
}

void LuaInstance::setPackagePath() {
  if (privateState_) return;
  std::string path = System::nativePath(scriptSource->folder) + "/?.lua";
  const auto setPath = [this](const char* field, const std::string& value) {
    TableAccess request{TableAccess::SetText, "package", field, false, value.c_str(), false};
    access(request);
  };
  setPath("path", path);
  path.resize(path.size() - 4);
  setPath("cpath", path + ".so");
}

}  // namespace Plugin
