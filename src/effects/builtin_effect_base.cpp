#include "effects/builtin_effect_base.h"

#include "effects/filter_passes.h"
#include "media/shader.h"
#include "system/exception.h"
#include "system/log.h"

namespace Effect {

void logPassThrough(const wchar_t* name) {
  System::Log::warnW("Effect::BuiltinEffectBase", L"effect [%s] is not built yet; it passes its input through.", name);
}

void loadBuiltinShader(Media::PixelShader& shader, const char* name) { shader.loadBuiltin(name); }

OnePassResource::OnePassResource(const char* shaderName, std::size_t constantBytes)
    : constant0(Passes::makeConstant(constantBytes)) {
  loadBuiltinShader(shader, shaderName);
}

}  // namespace Effect
