#pragma once
// Routes a plain C callback (a function pointer that a platform call
// accepts) to one function object of the same signature. The slot is filled
// and used on one thread for the duration of one synchronous call.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "system/exception.h"

namespace System {

namespace detail {
template <typename T>
constexpr const char* callbackTypeName() {
  if constexpr (std::is_same_v<T, int>) return "int";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "__int64";
  else if constexpr (std::is_same_v<T, unsigned>) return "unsigned int";
  else if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, void>) return "void";
  else return "T";
}
}  // namespace detail

template <typename R, typename... Args>
class StaticCallback {
 public:
  static inline std::function<R(Args...)> slot;

  static R callbackStatic(Args... args) {
    if (!slot) throw makeException(place().c_str(), "no callback.");
    return slot(args...);
  }

  // "System::StaticCallback<int,__int64,...>::callbackStatic"
  static std::string place() {
    std::string name = std::string("System::StaticCallback<") + detail::callbackTypeName<R>();
    ((name += std::string(",") + detail::callbackTypeName<Args>()), ...);
    return name + ">::callbackStatic";
  }
};

}  // namespace System
