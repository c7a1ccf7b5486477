// Coloured vertices with normals, for drawing under lit cameras.
#include "object_constant.hlsli"
#include "object_normal.hlsli"

struct Output {
  float4 position : SV_Position;
  float4 color : COLOR0;
  float3 normal : NORMAL0;
};

Output main(float4 position : POSITION, float3 normal : NORMAL, float4 color : COLOR) {
  Output output;
  output.position = mul(position, projection);
  output.color = color;
  output.normal = worldNormal(normal);
  return output;
}
