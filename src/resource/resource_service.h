#pragma once
// The drawing resources the whole program shares: the pipeline state lists
// and built-in shaders of every GPU pass, the lookup-table images, and the
// Direct2D and font resources of the user interface. Built at start-up
// after the device services; everything device-bound except the built-in
// shaders is made on first use.
#include <memory>
#include <string>
#include <vector>

#include "effect/neighbours.h"
#include "media/figure_list.h"
#include "media/media_services.h"
#include "media/neighbours.h"
#include "media/path_data.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media/stroke_styles.h"
#include "media/text_format.h"
#include "media/transition_list.h"
#include "resource/lookup_table.h"
#include "system/installer.h"
#include "system/service.h"

namespace Resource {

// Installs its lists and lookup tables in the device layer's port and its
// media services in the effect framework's while it lives.
class ResourceService : public System::Service<ResourceService> {
 public:
  ResourceService();
  ~ResourceService();
  ResourceService(const ResourceService&) = delete;
  ResourceService& operator=(const ResourceService&) = delete;

  // Members in the order they are built; a failure destroys those built.
  StrokeStyleList strokeStyles;
  TextFormatList textFormats;
  FigurePathList figurePaths;
  Shader::SamplerStateList samplerStates;
  Shader::BlendStateList blendStates;
  Shader::RasterizerStateList rasterizerStates;
  ShaderList shaderList;
  GdiFontList gdiFonts;
  FigureList figures{figurePaths};
  TransitionList transitions{figurePaths};
  LookupTable shuffledRampTable{{}, &buildShuffledRampTable};
  LookupTable smoothNoiseTable{{}, &buildSmoothNoiseTable};

 private:
  Media::MediaServiceEntry mediaServices_;
  Media::LookupTables lookupTables_;
  System::Installer installed_;
};

}  // namespace Resource
