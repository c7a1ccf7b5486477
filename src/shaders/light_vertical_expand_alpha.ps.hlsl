#include "light.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  return color * (boxSum(position, int2(0, 1), first).a * divive);
}
