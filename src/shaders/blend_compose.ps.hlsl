// The input over a copy of the target in a blend mode.
#include "blend_modes.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int blend;
  float alpha;
};
Texture2D<float4> source : register(t0);
Texture2D<float4> frameBuffer : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
  int3 p = int3(position.xy, 0);
  int2 size;
  frameBuffer.GetDimensions(size.x, size.y);
  bool keep;
  float4 result = blendPixel(runtimeBound(blend, size), source.Load(p), frameBuffer.Load(p), alpha, keep);
  if (!keep) discard;
  return result;
}
