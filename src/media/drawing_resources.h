#pragma once
// The 2-D drawing members of the resource service, reachable from drawing
// code that has no service pointer. The resource service registers them
// when it is built and clears them before it goes.
namespace Resource {
class StrokeStyleList;
class FigurePathList;
class FigureList;
class TransitionList;
}  // namespace Resource

namespace Media {

struct DrawingResources {
  Resource::StrokeStyleList* strokeStyles = nullptr;
  Resource::FigurePathList* figurePaths = nullptr;
  Resource::FigureList* figures = nullptr;
  Resource::TransitionList* transitions = nullptr;
};

void setDrawingResources(const DrawingResources& resources);
const DrawingResources& drawingResources();

}  // namespace Media
