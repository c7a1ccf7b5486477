#pragma once
// A base that refers a widget to the resource service's text formats of the
// user interface ("Control", its smaller variant, "EditControl" ...),
// which are made on first use. Needs the resource service.
#include "resource/resource_service.h"
#include "system/exception.h"

namespace Resource {

class FontResource {
 public:
  FontResource() : textFormats(&service().textFormats) {}

  TextFormat& textFormat(TextFormatList::Index index) { return (*textFormats)[index]; }

  TextFormatList* textFormats;

 private:
  static ResourceService& service() {
    ResourceService* resources = ResourceService::Get();
    if (resources == nullptr)
      throw System::makeException("Resource::FontResource::FontResource", "resource service not ready.");
    return *resources;
  }
};

}  // namespace Resource
