#pragma once
// The GPU layer: device, immediate context, objects, shader compilation and
// reflection. See each header.
#include "platform/gpu/compiler.h"
#include "platform/gpu/context.h"
#include "platform/gpu/device.h"
#include "platform/gpu/embedded_shader.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"
