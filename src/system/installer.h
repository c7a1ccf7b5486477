#pragma once
// The one way to fill a port. An area that must call up declares its port in
// its own neighbours.h: a struct of entries (interface or function pointers,
// or a group of an owner's objects), each documented with what happens while
// nothing is installed. The area that implements an entry installs it with an
// Installer, which takes out what it put in, last first, at remove() or when
// it goes. An entry that someone else has replaced in the meantime is left as
// it is, so an older installation going never undoes a newer one.
//
// Entries are installed on the user-interface thread before the workers that
// read them start, and removed after those have stopped.
#include <functional>
#include <utility>
#include <vector>

namespace System {

class Installer {
 public:
  Installer() = default;
  template <typename Entry, typename Value>
  Installer(Entry& entry, Value&& value) {
    install(entry, std::forward<Value>(value));
  }
  ~Installer() { remove(); }
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  template <typename Entry, typename Value>
  void install(Entry& entry, Value&& value) {
    const Entry installed = std::forward<Value>(value);
    // Everything that may throw happens before the entry changes.
    removals_.push_back([&entry, installed] {
      if (entry == installed) entry = Entry{};
    });
    entry = installed;
  }

  void remove() {
    while (!removals_.empty()) {
      const std::function<void()> removal = std::move(removals_.back());
      removals_.pop_back();
      removal();
    }
  }

 private:
  std::vector<std::function<void()>> removals_;
};

}  // namespace System
