#include "plugin/neighbours.h"

namespace Plugin {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace Plugin
