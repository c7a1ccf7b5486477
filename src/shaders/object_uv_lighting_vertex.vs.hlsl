// Textured vertices with normals, for drawing under lit cameras.
#include "object_constant.hlsli"
#include "object_normal.hlsli"

struct Output {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  float alpha : TEXCOORD1;
  float3 normal : NORMAL0;
};

Output main(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXUV, float vertexAlpha : COLOR) {
  Output output;
  output.position = mul(position, projection);
  output.uv = uv;
  output.alpha = vertexAlpha * alpha;
  output.normal = worldNormal(normal);
  return output;
}
