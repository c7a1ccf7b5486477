// The texel at p, transparent outside the texture.
float4 loadOrTransparent(Texture2D<float4> source, int2 p) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  if (any(p < 0) || any(p >= size)) return float4(0, 0, 0, 0);
  return source.Load(int3(p, 0));
}
