#include "media/drawing_resources.h"


namespace Media {
namespace {
// Set on the user-interface thread before any worker runs and cleared after
// they stopped.
DrawingResources g_resources;
}  // namespace

void setDrawingResources(const DrawingResources& resources) { g_resources = resources; }
const DrawingResources& drawingResources() { return g_resources; }

}  // namespace Media
