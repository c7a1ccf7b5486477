// A textured object: anti-aliased sampling over the footprint of the frame
// pixel, then the blend mode against the frame copy.
#include "object_uv_sample.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float vertexAlpha : TEXCOORD1) : SV_Target {
  bool keep;
  float4 result = objectPixel(position, uv, vertexAlpha, keep);
  if (!keep) discard;
  return result;
}
