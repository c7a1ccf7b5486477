// Coloured objects: the vertex colour (straight alpha) premultiplied, then
// the blend mode against the frame copy.
#include "blend_modes.hlsli"
#include "object_constant.hlsli"
#include "runtime_bound.hlsli"

Texture2D<float4> frameBuffer : register(t1);

float4 objectPixel(float4 position, float4 color, out bool keep) {
  float4 s = float4(color.rgb * color.a, color.a);
  int2 size;
  frameBuffer.GetDimensions(size.x, size.y);
  const int mode = runtimeBound(blend, size);
  float4 d = mode != 0 ? frameBuffer.Load(int3(position.xy, 0)) : float4(0, 0, 0, 0);
  return blendPixel(mode, s, d, alpha, keep);
}
