#pragma once
// What the effect framework asks of the drawing resources: the installed
// fonts, the figure list and figure images, copies and uploads of images.
namespace Media {

// Installs the drawing resources as the effect framework's media services;
// removeMediaServices takes them away again.
void installMediaServices();
void removeMediaServices();

}  // namespace Media
