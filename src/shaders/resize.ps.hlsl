// Scaled sampling: a pixel covers inverseRatio texels of the input. The
// output starts `origin` pixels into the image as asked (a cut one keeps
// its middle).
#include "footprint.hlsli"

cbuffer Constant : register(b0) {
  float2 inverseRatio;
  float2 origin;
};
Texture2D<float4> source : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  return footprintSample(source, sampler0, (position.xy + origin) * inverseRatio, inverseRatio);
}
