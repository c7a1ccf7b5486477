#include "media/state_list.h"

#include <string>

#include "system/exception.h"

namespace Shader {
namespace {

using Gpu::Blend;
using Gpu::BlendOp;
using Gpu::TextureAddressMode;

// Installs a generator per entry that makes the state from its description.
template <typename State, typename Desc, std::size_t N, typename Create>
void install(std::array<Media::ComResource<State>, N>& entries, const Desc (&descs)[N], const char* list,
             const char* call, Create create) {
  for (std::size_t i = 0; i < N; ++i) {
    const Desc desc = descs[i];
    const std::string place = std::string(list) + "::{ctor}::<lambda_" + std::to_string(i + 1) + ">::operator()";
    entries[i].setGenerator([desc, place, call, create](std::shared_ptr<State>* state) {
      const Platform::HRESULT hr = create(*Media::Direct3DService::Get()->device, desc, state);
      if (Platform::failed(hr)) {
        state->reset();
        throw System::makeHresultException(call, place.c_str(), hr);
      }
    });
  }
}

Gpu::SamplerDesc sampler(Gpu::Filter filter, TextureAddressMode u, TextureAddressMode v, TextureAddressMode w) {
  Gpu::SamplerDesc desc;
  desc.filter = filter;
  desc.addressU = u;
  desc.addressV = v;
  desc.addressW = w;
  desc.comparisonFunc = Gpu::ComparisonFunc::Always;
  for (float& c : desc.borderColor) c = 0;
  desc.mipLODBias = 0;
  desc.maxAnisotropy = 0;
  desc.minLOD = 0;
  desc.maxLOD = 0;
  return desc;
}

Gpu::BlendDesc blend(bool enable, Blend src, Blend dst, BlendOp op, Blend srcAlpha, Blend dstAlpha, BlendOp opAlpha) {
  Gpu::BlendDesc desc;
  desc.renderTarget[0] = {enable, src, dst, op, srcAlpha, dstAlpha, opAlpha, Gpu::COLOR_WRITE_ENABLE_ALL};
  return desc;
}

Gpu::BlendDesc same(Blend src, Blend dst, BlendOp op = BlendOp::Add) { return blend(true, src, dst, op, src, dst, op); }

Gpu::RasterizerDesc rasterizer(Gpu::FillMode fill, Gpu::CullMode cull) {
  Gpu::RasterizerDesc desc;
  desc.fillMode = fill;
  desc.cullMode = cull;
  desc.frontCounterClockwise = false;
  desc.depthClipEnable = true;
  return desc;
}

}  // namespace

SamplerStateList::SamplerStateList()
    : StateList("Media::ComResource<struct ID3D11SamplerState>::createResource") {
  using enum TextureAddressMode;
  const auto linear = Gpu::Filter::MinMagMipLinear;
  const auto point = Gpu::Filter::MinMagMipPoint;
  static const Gpu::SamplerDesc descs[kCount] = {
      sampler(linear, Border, Border, Border), sampler(linear, Clamp, Clamp, Clamp),
      sampler(linear, Wrap, Wrap, Wrap),       sampler(linear, Mirror, Mirror, Mirror),
      sampler(linear, Mirror, Border, Border), sampler(point, Border, Border, Border),
      sampler(point, Clamp, Clamp, Clamp),
  };
  install(entries_, descs, "Shader::SamplerStateList", "Direct3DService::Get().device->CreateSamplerState",
          [](Gpu::Device& device, const Gpu::SamplerDesc& desc, std::shared_ptr<Gpu::SamplerState>* state) {
            return device.createSamplerState(desc, state);
          });
}

BlendStateList::BlendStateList() : StateList("Media::ComResource<struct ID3D11BlendState>::createResource") {
  using enum Blend;
  const BlendOp add = BlendOp::Add;
  static const Gpu::BlendDesc descs[kCount] = {
      same(One, InvSrcAlpha),                                      // 0 premultiplied over
      same(InvDestAlpha, One),                                     // 1 under
      blend(true, SrcAlpha, InvSrcAlpha, add, One, InvSrcAlpha, add),  // 2 straight-alpha over
      blend(false, One, Zero, add, One, Zero, add),                // 3 replace
      same(InvSrc1Alpha, Src1Alpha),                               // 4 dual-source mix
      same(Src1Alpha, InvSrc1Alpha),                               // 5 the other way
      same(InvSrc1Alpha, Zero),                                    // 6 dual-source scaled replace
      same(Zero, SrcAlpha),                                        // 7 keep the destination where the source is
      same(Zero, InvSrcAlpha),                                     // 8 erase it there
      blend(true, Zero, SrcAlpha, add, One, Zero, add),            // 9 destination colour, source alpha
      blend(true, Zero, SrcColor, add, Zero, One, add),            // 10 multiply colours, keep alpha
      blend(true, One, One, add, One, InvSrcAlpha, add),           // 11 additive light
      blend(true, One, One, add, InvDestAlpha, One, add),          // 12 additive, alpha joined under
      blend(true, BlendFactor, One, add, BlendFactor, InvSrcAlpha, add),  // 13 weighted add
      same(DestAlpha, Zero),                                       // 14 inside the destination's shape
      same(One, One, BlendOp::Max),                                // 15 maximum
      blend(true, Zero, SrcAlpha, add, Zero, One, add),            // 16 darken by the source's alpha
      same(One, One),                                              // 17 plain sum
      blend(true, DestAlpha, One, add, Zero, One, add),            // 18 add inside the destination
      same(BlendFactor, InvBlendFactor),                           // 19 cross-fade towards the source
      same(InvBlendFactor, BlendFactor),                           // 20 cross-fade towards the destination
  };
  install(entries_, descs, "Shader::BlendStateList", "Direct3DService::Get().device->CreateBlendState",
          [](Gpu::Device& device, const Gpu::BlendDesc& desc, std::shared_ptr<Gpu::BlendState>* state) {
            return device.createBlendState(desc, state);
          });
}

RasterizerStateList::RasterizerStateList()
    : StateList("Media::ComResource<struct ID3D11RasterizerState>::createResource") {
  static const Gpu::RasterizerDesc descs[kCount] = {
      rasterizer(Gpu::FillMode::Solid, Gpu::CullMode::None),
      rasterizer(Gpu::FillMode::Solid, Gpu::CullMode::Back),
      rasterizer(Gpu::FillMode::Wireframe, Gpu::CullMode::None),
  };
  install(entries_, descs, "Shader::RasterizerStateList", "Direct3DService::Get().device->CreateRasterizerState",
          [](Gpu::Device& device, const Gpu::RasterizerDesc& desc, std::shared_ptr<Gpu::RasterizerState>* state) {
            return device.createRasterizerState(desc, state);
          });
}

}  // namespace Shader
