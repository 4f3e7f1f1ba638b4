#pragma once

// Where the archive engine, the adapters and the jobs get the texts they show. Every
// text a user sees is fetched by its key ("Message15") from the current language; the
// language files implement this, and tests give a map of texts.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::archive {

class MessageSource {
public:
  virtual ~MessageSource() = default;

  // The text of a message key; "ERROR" when the current language has no such key.
  virtual std::string Text(std::string_view key) const = 0;

  // The text of a key in every language at hand, for recognising what was written in
  // another language (an archive's item names). The current language's alone by default.
  virtual std::vector<std::string> TextsInEveryLanguage(std::string_view key) const {
    return {Text(key)};
  }
};

// A fixed table of texts, for tests and for code that runs before a language is loaded.
class MapMessageSource : public MessageSource {
public:
  MapMessageSource() = default;
  explicit MapMessageSource(std::map<std::string, std::string, std::less<>> texts)
      : texts_(std::move(texts)) {}

  std::string Text(std::string_view key) const override {
    const auto found = texts_.find(key);
    return found == texts_.end() ? std::string("ERROR") : found->second;
  }

private:
  std::map<std::string, std::string, std::less<>> texts_;
};

} // namespace corvane::archive
