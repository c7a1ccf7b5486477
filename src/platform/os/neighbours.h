#pragma once
// What the operating-system layer asks of the user-interface layer above
// it, which owns the desktop. The user-interface layer's entries are
// installed at start-up with a System::Installer; until then the layer
// answers as a machine without a desktop would.
namespace Platform {

struct SystemMetrics;

struct Neighbours {
  // Fills in what the desktop tells of its metrics. Without it every field
  // of queryDesktopMetrics stays empty.
  void (*desktopMetrics)(SystemMetrics& metrics) = nullptr;
};

Neighbours& neighbours();

}  // namespace Platform
