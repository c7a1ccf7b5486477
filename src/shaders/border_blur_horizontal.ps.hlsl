#include "border_blur.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return alphaBox(position, int2(1, 0)); }
