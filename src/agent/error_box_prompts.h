#pragma once

// The agent's error box on the desktop: a message box made with the window toolkit the
// first time an error must be shown, and only while the display can be reached. Without
// it the error goes to the fallback (a line on standard error).

#include <functional>
#include <memory>

#include "agent/message_only_prompts.h"

class QApplication;

namespace corvane::agent {

class ErrorBoxPrompts final : public MessageOnlyPrompts {
public:
  // displayReachable is asked before the toolkit is started; fallback must outlive this.
  ErrorBoxPrompts(std::function<bool()> displayReachable, platform::Prompts& fallback);
  ErrorBoxPrompts(const ErrorBoxPrompts&) = delete;
  ErrorBoxPrompts& operator=(const ErrorBoxPrompts&) = delete;
  ~ErrorBoxPrompts() override;

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;

private:
  // True once the toolkit runs, started now when the display can be reached.
  bool ToolkitReady();

  std::function<bool()> displayReachable_;
  platform::Prompts& fallback_;
  // The toolkit keeps the arguments it was given for as long as it runs.
  int argc_ = 1;
  char name_[7] = "wendle";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

} // namespace corvane::agent
