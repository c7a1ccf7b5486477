// The directional blur: weights fall as 1 - i² / N².
#include "smear.hlsli"

float weight(int i) { return 1 - float(i * i) / float(sampleNum * sampleNum); }

float4 main(float4 position : SV_Position) : SV_Target { return smear(position); }
