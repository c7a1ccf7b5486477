#include "render/neighbours.h"

namespace Render {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace Render
