#pragma once

// Errors inside the platform layer travel as values: a Result holds either what was
// asked for or an Error with a text that a user can read. GCC 12 has no std::expected,
// so this is the small part of it that the layer needs.

#include <string>
#include <utility>
#include <variant>

namespace corvane::platform {

struct Error {
  std::string message;
};

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }

  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
  std::variant<T, Error> state_;
};

// The outcome of an operation that returns nothing but may fail.
class [[nodiscard]] Status {
public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}

  static Status Ok() { return {}; }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }

private:
  Error error_;
  bool failed_ = false;
};

inline Error MakeError(std::string message) {
  return Error{std::move(message)};
}

} // namespace corvane::platform
