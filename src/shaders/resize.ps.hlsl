// Scaled sampling: a pixel covers inverseRatio texels of the input.
#include "footprint.hlsli"

cbuffer Constant : register(b0) { float2 inverseRatio; };
Texture2D<float4> source : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  return footprintSample(source, sampler0, position.xy * inverseRatio, inverseRatio);
}
