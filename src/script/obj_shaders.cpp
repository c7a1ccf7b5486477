// obj.pixelshader and obj.computeshader: the script's own shader blocks
// over named buffers, with constants from a table of numbers.
#include <cstring>
#include <vector>

#include "effect/script_effect.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader.h"
#include "media/shader_buffer.h"
#include "media/state_list.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/script_shader.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::ObjFunctions {

namespace {

namespace Gpu = Platform::Gpu;
using ViewList = std::vector<std::shared_ptr<Gpu::ShaderResourceView>>;

// The buffers one argument names, with the temporary buffers they wrap
// kept alive for the call.
struct ShaderBufferList {
  std::vector<std::unique_ptr<Media::ShaderBufferInstance>> buffers;
  std::vector<std::shared_ptr<Media::ResourceBuffer>> kept;

  bool wraps(const Media::ShaderBufferInstance& other) const {
    for (const auto& buffer : buffers) {
      if (buffer->getBuffer() == other.getBuffer()) return true;
    }
    return false;
  }
};

// Resolves one name; a name that gives no buffer is logged and left out.
void addShaderBuffer(ShaderBufferList& list, const std::string& name) {
  ScriptPluginInstance& run = running();
  if (name == "object") {
    if (hasPixels(run.image.get())) {
      list.buffers.push_back(std::make_unique<Media::ShaderResourceBuffer>(*run.image));
      return;
    }
  } else if (isTempBufferName(name)) {
    std::shared_ptr<Media::ResourceBuffer> buffer = findTempBuffer(run.getRenderVideoTarget(), name);
    if (hasPixels(buffer.get())) {
      list.buffers.push_back(std::make_unique<Media::ShaderResourceBuffer>(*buffer));
      list.kept.push_back(std::move(buffer));
      return;
    }
  } else if (name == "framebuffer") {
    Media::RenderBuffer* frame = run.getRenderVideoTarget().frameTarget;
    if (frame != nullptr && frame->texture != nullptr) {
      list.buffers.push_back(std::make_unique<Media::ShaderRenderBuffer>(*frame));
      return;
    }
  }
  System::Log::scriptW(run.scriptSource->shownName(), L"invalid buffer type. name=%s", System::toWide(name).c_str());
}

// nil: none; a table: its values in traversal order; else one name (an
// absent argument raises the argument error).
ShaderBufferList readShaderBufferList(Lua::State* L, int argument) {
  ShaderBufferList list;
  const LuaModule& module = lua();
  const int type = module.lua_type(L, argument);
  if (type == Lua::kTypeNil) return list;
  if (type != Lua::kTypeTable) {
    addShaderBuffer(list, checkString(L, argument));
    return list;
  }
  std::vector<std::string> names;
  module.lua_pushnil(L);
  while (module.lua_next(L, argument) != 0) {
    const char* name = module.lua_tolstring(L, -1, nullptr);
    names.emplace_back(name != nullptr ? name : "");
    module.pop(L, 1);
  }
  for (const std::string& name : names) addShaderBuffer(list, name);
  return list;
}

// The pixel snapshot goes when a pass writes the buffer it was read from.
void dropSnapshotOfTargets(ScriptPluginInstance& run, const ShaderBufferList& targets) {
  const std::shared_ptr<const void> source = run.pixelSnapshotSource.lock();
  if (source == nullptr) return;
  for (const auto& target : targets.buffers) {
    if (target->getTexture() == source) run.clearPixelSnapshot();
  }
}

// The constants of argument 4, padded to whole registers; null when none.
std::shared_ptr<Gpu::Buffer> readConstants(Lua::State* L) {
  if (lua().lua_gettop(L) < 4) return nullptr;
  std::vector<float> values = LuaInstance::readNumberArray(L, 4);
  if (values.empty()) return nullptr;
  values.resize((values.size() + 3) / 4 * 4, 0.0f);
  std::shared_ptr<Gpu::Buffer> buffer;
  Media::ConstantBufferCommon::create(&buffer, values.data(), static_cast<std::uint32_t>(values.size() * 4));
  return buffer;
}

// The views of the inputs; an input that a target also is gives its copy.
ViewList inputViews(ShaderBufferList& inputs, const ShaderBufferList& targets) {
  ViewList views;
  for (const auto& input : inputs.buffers) {
    views.push_back(targets.wraps(*input) ? input->getCopyShaderResourceView() : input->getShaderResourceView());
  }
  return views;
}

std::shared_ptr<Gpu::BlendState> readBlend(Lua::State* L) {
  // "copy": the output replaces the target.
  std::size_t entry = 3;
  if (lua().lua_gettop(L) >= 5) {
    const char* name = checkString(L, 5);
    static constexpr struct {
      const char* name;
      std::size_t entry;
    } kBlends[] = {{"copy", 3}, {"draw", 0}, {"mask", 7}, {"add", 11}};
    bool found = false;
    for (const auto& blend : kBlends) {
      if (std::strcmp(name, blend.name) == 0) {
        entry = blend.entry;
        found = true;
      }
    }
    if (!found) raiseError("invalid shader blend mode");
  }
  return Media::neighbours().shared.blendStates->get(entry);
}

std::uint32_t groupCount(Lua::State* L, int argument) {
  if (lua().lua_gettop(L) < argument) return 1;
  return static_cast<std::uint32_t>(std::max<Lua::Integer>(checkInteger(L, argument), 0));
}

// What both functions read after the shader: targets (exactly one, or at
// least one), inputs and constants.
struct ShaderCall {
  ShaderBufferList targets;
  ShaderBufferList inputs;
  std::shared_ptr<Gpu::Buffer> constants;
};

ShaderCall readShaderCall(Lua::State* L, ScriptPluginInstance& run, bool oneTarget) {
  ShaderCall call;
  call.targets = readShaderBufferList(L, 2);
  const std::size_t count = call.targets.buffers.size();
  if (oneTarget ? count != 1 : count == 0) raiseError("invalid shader output parameter");
  dropSnapshotOfTargets(run, call.targets);
  call.inputs = readShaderBufferList(L, 3);
  call.constants = readConstants(L);
  return call;
}

template <typename Shader>
std::shared_ptr<Shader> findShader(Lua::State* L, ScriptPluginInstance& run,
                                   std::shared_ptr<Shader> (*find)(Effect::ScriptEffect::CommonResource&,
                                                                   const std::string&)) {
  const std::string name = checkString(L, 1);
  std::shared_ptr<Shader> shader = find(*run.getEffect().getResource(), name);
  if (shader == nullptr) raiseError("invalid shader name");
  return shader;
}

}  // namespace

int pixelshader(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const auto shader = findShader(L, run, &ScriptShaderList::findPixelShader);
  ShaderCall call = readShaderCall(L, run, true);
  const std::shared_ptr<Gpu::BlendState> blend = readBlend(L);

  Gpu::Context& context = *Media::Direct3DService::Get()->context;
  const auto hold = context.lock();
  const ViewList views = inputViews(call.inputs, call.targets);
  if (call.constants != nullptr) context.psSetConstantBuffers(0, 1, &call.constants);
  call.targets.buffers.front()->bindRenderTarget();
  const auto count = static_cast<std::uint32_t>(views.size());
  if (count != 0) context.psSetShaderResources(0, count, views.data());
  shader->draw(shader.get(), blend, nullptr);
  if (count != 0) context.psSetShaderResources(0, count, nullptr);
  context.omSetRenderTargets(0, nullptr);
  return 0;
}

int computeshader(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const auto shader = findShader(L, run, &ScriptShaderList::findComputeShader);
  ShaderCall call = readShaderCall(L, run, false);
  const std::uint32_t x = groupCount(L, 5);
  const std::uint32_t y = groupCount(L, 6);
  const std::uint32_t z = groupCount(L, 7);

  Gpu::Context& context = *Media::Direct3DService::Get()->context;
  const auto hold = context.lock();
  const ViewList views = inputViews(call.inputs, call.targets);
  std::vector<std::shared_ptr<Gpu::UnorderedAccessView>> outputs;
  for (const auto& target : call.targets.buffers) outputs.push_back(target->getUnorderedAccessView());
  if (call.constants != nullptr) context.csSetConstantBuffers(0, 1, &call.constants);
  const auto outputCount = static_cast<std::uint32_t>(outputs.size());
  const auto inputCount = static_cast<std::uint32_t>(views.size());
  context.csSetUnorderedAccessViews(0, outputCount, outputs.data());
  if (inputCount != 0) context.csSetShaderResources(0, inputCount, views.data());
  shader->dispatch(x, y, z);
  if (inputCount != 0) context.csSetShaderResources(0, inputCount, nullptr);
  context.csSetUnorderedAccessViews(0, outputCount, nullptr);
  return 0;
}

}  // namespace Plugin::ObjFunctions
