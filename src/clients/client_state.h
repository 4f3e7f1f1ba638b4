#pragma once

// What a client keeps from one operation to the next within a run of the program: the
// Netscape profiles that a listing found, for instance, which the backup that follows
// addresses by position. Each client keeps one value of a type of its own; the value is
// made empty on first use and lives as long as the context that holds it, so a fresh
// context starts with nothing remembered.

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace corvane::clients {

class ClientState {
public:
  // The client's value of type T, made with T's default constructor on first use.
  template <class T> T& Of() {
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end())
      found = values_.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
    return *std::static_pointer_cast<T>(found->second);
  }

private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

} // namespace corvane::clients
