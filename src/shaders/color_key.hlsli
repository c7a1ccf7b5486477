// The colour key: a box of luma and chroma differences around the key
// colour, and the erosion of its mask.
#include "bt601.hlsli"
#include "key_erode.hlsli"

cbuffer Constant : register(b0) {
  float3 key;
  int range;
  float3 len;
  float divie;
};
