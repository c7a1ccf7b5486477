#include "media/neighbours.h"

namespace Media {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

}  // namespace Media
