// The chroma key applied from its key map.
#include "chroma_key.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  int3 p = int3(position.xy, 0);
  float4 m = diffmap.Load(p);
  if (m.a < 0.001) return float4(0, 0, 0, 0);
  return combineKey(texture0.Load(p), m, m.a);
}
