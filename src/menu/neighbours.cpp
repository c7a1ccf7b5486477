#include "menu/neighbours.h"

namespace Menu {

Neighbours& neighbours() {
  static Neighbours entries;
  return entries;
}

}  // namespace Menu
