#include "edge.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  float y[9], cb[9], cr[9];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
    float3 c = texelAt(p, int2(i - 1, j - 1), size).rgb;
    y[j * 3 + i] = dot(c, float3(0.299, 0.587, 0.114));
    cb[j * 3 + i] = dot(c, float3(-0.169, -0.331, 0.5));
    cr[j * 3 + i] = dot(c, float3(0.5, -0.419, -0.081));
    }
  return edgeOutput(length(prewitt(y)) + length(prewitt(cb)) + length(prewitt(cr)), p, size);
}
