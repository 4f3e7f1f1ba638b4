#pragma once

// Runs a piece of the program in a child process with a session of its own: either with a
// new pseudo-terminal as its controlling terminal, where the test plays the user, or
// with no terminal at all. The child's standard streams are /dev/null, so only its
// controlling terminal reaches the user. The child is killed and reaped when the object
// goes away, and every wait has a time limit, so a hang fails the test instead of
// holding it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::testing {

class ChildSession {
public:
  enum class Terminal { kPseudoTerminal, kNone };
  using Body = std::function<std::string()>;
  static constexpr std::chrono::milliseconds kPatience{10000};

  // Starts the child, which runs `body` and hands back what it returns.
  ChildSession(Terminal terminal, Body body);
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;
  ~ChildSession();

  // Waits until the terminal shows `text` after what earlier waits found.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = kPatience);

  // Sends keys to the terminal, as typed.
  void Type(std::string_view keys);

  // What the body returned, once the child has ended; nullopt when it did not end in
  // time or did not finish its body.
  std::optional<std::string> Result(std::chrono::milliseconds timeout = kPatience);

  // Everything the terminal has shown so far.
  const std::string& Output() const { return output_; }

private:
  // Reads what is ready on the terminal and the result pipe, waiting at most `timeout`.
  // False when neither has anything more to give.
  bool Pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int terminal_ = -1;
  int results_ = -1;
  bool resultsClosed_ = false;
  std::string output_;
  std::size_t seen_ = 0;
  std::string result_;
};

} // namespace corvane::testing
