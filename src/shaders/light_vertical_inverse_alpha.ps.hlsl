// Outside texels count as transparent: each adds 1.
#include "light.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  return color * ((2 * range + 1 - boxSum(position, int2(0, 1), -range).a) * divive);
}
