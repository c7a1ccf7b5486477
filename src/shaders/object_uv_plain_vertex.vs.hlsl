#include "object_uv_vertex.hlsli"
