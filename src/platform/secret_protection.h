#pragma once

// Protection of small secrets (the stored backup password) for the current user, so that
// a secret kept in the registry is of no use to whoever reads the hive file: Wine keeps
// the hives as plain text, readable by any program of the user and by anyone who gets a
// copy of the prefix.
//
// A secret is encrypted and authenticated (ChaCha20-Poly1305) with a random key of the
// user's own. The key lives in a file only the user can read (mode 0600, in a folder of
// mode 0700) under the user's configuration folder: $XDG_CONFIG_HOME/corvane/, or
// ~/.config/corvane/ when that variable is unset, empty or not an absolute path. The key
// is made on the first protection; a copy of the prefix without it keeps its values but
// cannot reveal them.
//
// The protected form is text that marks itself ("cvp1:" followed by the base64 of nonce,
// ciphertext and tag), so that a reader can tell it apart from older forms. Messages never
// contain the secret.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::platform {

class SecretProtection {
public:
  // The user's key file, as described above.
  static std::filesystem::path DefaultKeyFile();

  // Protection with the key in `keyFile` (made when first needed).
  explicit SecretProtection(std::filesystem::path keyFile = DefaultKeyFile());

  const std::filesystem::path& keyFile() const { return keyFile_; }

  // Whether `text` carries the mark of the protected form (says nothing of its soundness).
  static bool IsProtected(std::string_view text);

  // The protected text of `secret`; each call gives another text for the same secret.
  // Makes the key file when there is none yet.
  Result<std::string> Protect(std::string_view secret) const;

  // The secret of a protected text. A text that is damaged, was made with another key
  // (another user, another machine, a key file made anew) or is not a protected text at
  // all gives an error that says so; never a wrong secret.
  Result<std::string> Unprotect(std::string_view text) const;

private:
  std::filesystem::path keyFile_;
};

} // namespace corvane::platform
