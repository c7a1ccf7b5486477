#include "line_clip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  return float4(0, 0, 0, smoothStep01((range - abs(lineDistance(position)) * sign(range)) / length));
}
