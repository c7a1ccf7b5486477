#include "object_color_vertex.hlsli"
