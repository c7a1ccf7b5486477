// Thins the boundary of the transparency: factor saturate(2 m a - 1) with m
// the blurred alpha.
#include "border_blur.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  float m = mask.Load(int3(position.xy, 0)).a;
  return c * saturate(2 * m * c.a - 1);
}
