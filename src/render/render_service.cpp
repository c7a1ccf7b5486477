#include "render/render_service.h"
