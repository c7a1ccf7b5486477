#include "system/neighbours.h"

namespace System {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace System
