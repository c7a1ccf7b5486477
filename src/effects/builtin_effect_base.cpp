#include "effects/builtin_effect_base.h"

#include "builtinShaders.h"
#include "effects/filter_passes.h"
#include "media/shader.h"
#include "system/exception.h"
#include "system/log.h"

namespace Effect {

void logPassThrough(const wchar_t* name) {
  System::Log::warnW("Effect::BuiltinEffectBase", L"effect [%s] is not built yet; it passes its input through.", name);
}

void loadBuiltinShader(Media::PixelShader& shader, const char* name) {
  const Platform::Gpu::EmbeddedShader* code = builtinShaders(name);
  if (code == nullptr) throw System::makeException("Media::PixelShader::loadFromMemory", "built-in shader missing.", name);
  shader.loadFromMemory(code->code, code->size);
}

OnePassResource::OnePassResource(const char* shaderName, std::size_t constantBytes)
    : constant0(Passes::makeConstant(constantBytes)) {
  loadBuiltinShader(shader, shaderName);
}

}  // namespace Effect
