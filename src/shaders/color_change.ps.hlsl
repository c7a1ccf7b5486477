// The colour-range conversion.
#include "color_change.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  int3 p = int3(position.xy, 0);
  float4 c = texture0.Load(p);
  if (c.a < 0.001) return float4(0, 0, 0, 0);
  float4 m = diffmap.Load(p);
  return convertColor(c, m, m.a);
}
