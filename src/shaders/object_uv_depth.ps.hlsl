// A textured object under a camera: the plain pixel through the depth and
// transparency merge.
#include "object_uv_sample.hlsli"
#include "object_depth.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float vertexAlpha : TEXCOORD1) : SV_Target {
  bool keep;
  float4 color = objectPixel(position, uv, vertexAlpha, keep);
  float4 result;
  if (!keep || !mergeDepth(position, color, float4(0, 0, 0, -1), result)) discard;
  return result;
}
