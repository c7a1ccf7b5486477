// A textured object under a lit camera: the depth merge that also keeps
// the normals for the lighting pass.
#define OBJECT_LIGHTING
#include "object_uv_sample.hlsli"
#include "object_depth.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float vertexAlpha : TEXCOORD1,
            float3 normal : NORMAL0, bool front : SV_IsFrontFace) : SV_Target {
  bool keep;
  float4 color = objectPixel(position, uv, vertexAlpha, keep);
  float3 n = front ? normal : -normal;
  float4 result;
  if (!keep || !mergeDepth(position, color, float4(n, shine), result)) discard;
  return result;
}
