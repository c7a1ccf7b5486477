// One ray of the glow: weights ease from 1 at the pixel to 0 at the ray's end.
#include "smear.hlsli"

float weight(int i) {
  float t = saturate(float(sampleNum - i) / float(sampleNum));
  return t * t * (3 - 2 * t);
}

float4 main(float4 position : SV_Position) : SV_Target { return smear(position); }
