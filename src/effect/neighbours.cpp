#include "effect/neighbours.h"

namespace Effect {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace Effect
