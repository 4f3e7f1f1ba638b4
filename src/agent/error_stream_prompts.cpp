/*
 * Writes caption and text to the stream, flushes at once and answers without waiting for anyone.
 */
#include "agent/error_stream_prompts.h"

namespace corvane::agent {

platform::MessageAnswer ErrorStreamPrompts::ShowMessage(const platform::MessageRequest& request) {
  stream_ << "wendle: " << request.caption << " " << request.text << std::endl;
  return platform::DismissAnswer(request.buttons);
}

} // namespace corvane::agent
