#pragma once
// The system's growable array: a std::vector that menu lists are handed
// out in, with the look-up their users share. It adds no state, so it
// converts to and from std::vector freely.
#include <utility>
#include <vector>

namespace System {

template <typename T>
class Array : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  Array() = default;
  Array(std::vector<T> list) : std::vector<T>(std::move(list)) {}

  // The first element of a list of pointers for which the predicate holds,
  // else null.
  template <typename Predicate>
  static T findIf(const std::vector<T>& list, Predicate predicate) {
    for (const T& element : list) {
      if (predicate(element)) return element;
    }
    return nullptr;
  }
};

}  // namespace System
