#include "platform/os/neighbours.h"

namespace Platform {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace Platform
