// Textured vertices: the position through the projection, the vertex alpha
// times the object's.
#include "object_constant.hlsli"

struct Output {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  float alpha : TEXCOORD1;
};

Output main(float4 position : POSITION, float2 uv : TEXUV, float vertexAlpha : COLOR) {
  Output output;
  output.position = mul(position, projection);
  output.uv = uv;
  output.alpha = vertexAlpha * alpha;
  return output;
}
