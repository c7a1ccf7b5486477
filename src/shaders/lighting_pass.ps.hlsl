// The camera lights over the stored normals: the factor each frame pixel
// is multiplied by (blend entry 10 keeps the frame's alpha).
#include "runtime_bound.hlsli"

Texture2D<float4> normalBuffer : register(t0);

// Scalars where a vector would start a new 16-byte row in the compiler's
// layout: the record is {type, pos, col} with pos at byte 4, and the
// ambient term follows lightNum at byte 260.
struct Light {
  int type;  // 0 ambient, 1 directional
  float posX, posY, posZ;
  float4 col;
};
cbuffer Constant : register(b0) {
  Light source[8];
  int lightNum;
  float ambientR, ambientG, ambientB;
};

float3 safeNormalize(float3 v) {
  float l = length(v);
  return l > 0 ? v / l : v;
}

float4 main(float4 position : SV_Position, float3 view : NORMAL0) : SV_Target {
  float4 stored = normalBuffer.Load(int3(position.xy, 0));
  if (stored.w < 0) discard;
  float3 N = safeNormalize(stored.xyz);
  // The view ray runs from the eye into the scene; shading looks back along it.
  float3 V = -safeNormalize(view);
  float roughness = (1 - stored.w) * (1 - stored.w);
  float a2 = roughness * roughness;
  float NdotV = saturate(dot(N, V));
  float3 color = float3(ambientR, ambientG, ambientB);
  int2 size;
  normalBuffer.GetDimensions(size.x, size.y);
  const int lights = runtimeBound(lightNum, size);
  for (int i = 0; i < lights; ++i) {
    if (source[i].type != 1) continue;
    float3 L = float3(source[i].posX, source[i].posY, source[i].posZ);
    float3 H = safeNormalize(V + L);
    float NdotL = saturate(dot(N, L));
    float NdotH = saturate(dot(N, H));
    float LdotH = saturate(dot(L, H));
    float F = 0.04 + 0.96 * pow(1 - LdotH, 5);
    float k = NdotH * NdotH * (a2 - 1) + 1;
    // A perfectly smooth surface (shine 1) has no peak to spread.
    float D = k * k > 0 ? a2 / (k * k) : 0;
    float Vis = 0.5 / (NdotL * sqrt(NdotV * NdotV * (1 - a2) + a2) + NdotV * sqrt(NdotL * NdotL * (1 - a2) + a2) +
                       0.00001);
    color += source[i].col.rgb * NdotL * (F * D * Vis + (1 - F));
  }
  return float4(color, 1);
}
