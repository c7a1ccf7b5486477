#include "angle_clip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  float2 p = position.xy + offset;
  float dS = dot(p, directionS), dE = dot(p, directionE), dL = dot(p, directionL);
  float removed = smoothStep01((range - max(dS, dE)) / (2 * range)) * smoothStep01((limit - dL) / limit);
  return float4(0, 0, 0, 1 - removed);
}
