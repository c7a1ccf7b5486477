#include "angle_clip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  float2 p = position.xy + offset;
  float dS = dot(p, directionS), dE = dot(p, directionE), dL = dot(p, directionL);
  return float4(0, 0, 0, smoothStep01((min(dS, dE) + range) / (2 * range)) * smoothStep01((dL + limit) / limit));
}
