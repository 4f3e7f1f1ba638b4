#pragma once

// The agent's error boxes when nobody can be shown a box: each becomes one line on
// standard error, which the desktop session keeps in its log.

#include <ostream>

#include "agent/message_only_prompts.h"

namespace corvane::agent {

class ErrorStreamPrompts final : public MessageOnlyPrompts {
public:
  explicit ErrorStreamPrompts(std::ostream& stream) : stream_(stream) {}

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;

private:
  std::ostream& stream_;
};

} // namespace corvane::agent
