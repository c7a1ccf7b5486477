#include "edge.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  float y[9];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
    y[j * 3 + i] = texelAt(p, int2(i - 1, j - 1), size).a;
    }
  return edgeOutput(length(prewitt(y)), p, size);
}
