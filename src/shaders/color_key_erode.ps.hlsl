// The colour key's mask eroded, as the alpha the image is multiplied by.
#include "color_key.hlsli"

Texture2D<float4> diffmap : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  float m = diffmap.Load(int3(p, 0)).a;
  if (m < 0.001) return float4(0, 0, 0, 0);
  return float4(0, 0, 0, erodeKey(diffmap, p, m, range, divie));
}
