// The input moved by an offset (transparent outside) over a copy of the
// target in a blend mode.
#include "blend_modes.hlsli"
#include "load_moved.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int blend;
  float alpha;
  int2 offset;
};
Texture2D<float4> source : register(t0);
Texture2D<float4> frameBuffer : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  int2 size;
  frameBuffer.GetDimensions(size.x, size.y);
  bool keep;
  float4 result = blendPixel(runtimeBound(blend, size), loadOrTransparent(source, p + offset),
                             frameBuffer.Load(int3(p, 0)), alpha, keep);
  if (!keep) discard;
  return result;
}
