/*
 * Checks that secrets are turned into text and back with a key kept in a file. The first Protect
 * makes the key file and its folder; later calls, also from other objects on the same path, use
 * that key. Unprotect needs the existing key and never makes one. The tests also cover file modes,
 * the refusal of altered or foreign text, and where the key file lies by default.
 */
#include "platform/secret_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_io.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

// The mask drops the file type bits, leaving the permission and special bits. If stat fails, the
// zeroed struct makes the result 0.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Reports a failed result with its message and carries on with a default value.
template <class T> T Must(Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? std::move(result).value() : T{};
}

class SecretProtectionTest : public ::testing::Test {
protected:
  testing::TempFolder temp_;
  // Neither folder above the key exists at first, so the first Protect has to create them.
  std::filesystem::path keyFile_ = temp_.path() / "config" / "corvane" / "secret.key";
  SecretProtection protection_{keyFile_};
};

TEST_F(SecretProtectionTest, SecretsComeBackAndEachTextDiffers) {
  // The length of 10 keeps the bytes after the embedded NUL. The empty secret has to survive the
  // round trip too.
  const std::string secrets[] = {
      "hunter22", "x", std::string(50, 'z'), "pässwört ключ 密码", std::string("nul\0inside", 10),
      ""};
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    const std::string first = Must(protection_.Protect(secret));
    const std::string second = Must(protection_.Protect(secret));
    EXPECT_TRUE(SecretProtection::IsProtected(first));
    EXPECT_NE(first, second); // a fresh nonce each time
    // A one-letter secret may turn up in the encoded text by chance, and an empty one is found in
    // any string, so only longer ones are searched for.
    if (secret.size() > 2) {
      EXPECT_EQ(first.find(secret), std::string::npos);
    }
    EXPECT_EQ(Must(protection_.Unprotect(first)), secret);
    EXPECT_EQ(Must(protection_.Unprotect(second)), secret);
  }
}

TEST_F(SecretProtectionTest, KeyIsMadeOnceAndOnlyTheUserCanReadIt) {
  EXPECT_FALSE(std::filesystem::exists(keyFile_));
  const std::string text = Must(protection_.Protect("hunter22"));
  ASSERT_TRUE(std::filesystem::exists(keyFile_));
  // Owner read and write for the file, owner access only for the folder; the other permission bits
  // have to be clear.
  EXPECT_EQ(ModeOf(keyFile_), 0600u);
  EXPECT_EQ(ModeOf(keyFile_.parent_path()), 0700u);
  EXPECT_EQ(std::filesystem::file_size(keyFile_), 32u);

  // A second object (the agent, a later run) uses the same key instead of making one.
  const std::string key = Must(ReadFileBytes(keyFile_));
  SecretProtection other(keyFile_);
  EXPECT_EQ(Must(other.Unprotect(text)), "hunter22");
  Must(other.Protect("again"));
  EXPECT_EQ(Must(ReadFileBytes(keyFile_)), key);
  // Nothing but the key is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(keyFile_.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(SecretProtectionTest, LooseModesAreTightened) {
  std::filesystem::create_directories(keyFile_.parent_path());
  ::chmod(keyFile_.parent_path().c_str(), 0755);
  // The folder existed with mode 0755 before there was a key, so Protect must correct a folder it
  // did not create. The key file is loosened later, and there Unprotect does the correcting.
  const std::string text = Must(protection_.Protect("hunter22"));
  EXPECT_EQ(ModeOf(keyFile_.parent_path()), 0700u);
  ::chmod(keyFile_.c_str(), 0644);
  EXPECT_EQ(Must(protection_.Unprotect(text)), "hunter22");
  EXPECT_EQ(ModeOf(keyFile_), 0600u);
}

TEST_F(SecretProtectionTest, DamagedOrForeignTextIsRefusedWithoutTheSecret) {
  const std::string secret = "hunter22";
  const std::string text = Must(protection_.Protect(secret));
  std::string flipped = text;
  // Position 10 lies beyond the five-character mark "cvp1:". The replacement always differs from
  // the old letter and is itself valid base64, so the text still looks well formed.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  // A second object with its own path makes its own key, so this text is intact but belongs to
  // another key.
  const std::string foreign =
      Must(SecretProtection(temp_.path() / "other" / "secret.key").Protect(secret));

  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"one character changed", flipped}, {"cut short", text.substr(0, text.size() - 4)},
      {"only the mark", "cvp1:"},         {"not base64", "cvp1:!!!!"},
      {"no mark", text.substr(5)},        {"another user's key", foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::string> read = protection_.Unprotect(c.text);
    ASSERT_FALSE(read.ok());
    // The causes differ but share this wording, and the message must not contain the secret.
    EXPECT_NE(read.message().find("cannot be read"), std::string::npos) << read.message();
    EXPECT_EQ(read.message().find(secret), std::string::npos);
  }
}

TEST_F(SecretProtectionTest, MissingOrDamagedKeyIsReportedAndKept) {
  // The text is valid, but its key lies at "k1", so protection_ finds no key file of its own.
  const std::string text = Must(SecretProtection(temp_.path() / "k1").Protect("hunter22"));
  const Result<std::string> noKey = protection_.Unprotect(text);
  ASSERT_FALSE(noKey.ok());
  EXPECT_NE(noKey.message().find("no key file"), std::string::npos) << noKey.message();
  EXPECT_FALSE(std::filesystem::exists(keyFile_)); // reading never makes a key

  // A key file of the wrong length is not replaced: it may be all that can still read
  // the user's secrets once repaired.
  std::filesystem::create_directories(keyFile_.parent_path());
  ASSERT_TRUE(WriteFileAtomic(keyFile_, "short").ok());
  const Result<std::string> damaged = protection_.Protect("hunter22");
  ASSERT_FALSE(damaged.ok());
  EXPECT_NE(damaged.message().find("damaged"), std::string::npos) << damaged.message();
  // Protect has to fail here and not make a new key, so the file keeps its five bytes.
  EXPECT_EQ(Must(ReadFileBytes(keyFile_)), "short");
}

TEST(SecretProtectionKeyFileTest, FollowsTheUsersConfigurationFolder) {
  testing::TempFolder temp;
  const std::string home = (temp.path() / "home").string();
  const std::string config = (temp.path() / "config").string();
  // Set for the whole test; the fallback cases below resolve against it.
  testing::ScopedEnvironment homeVariable("HOME", home);
  const struct {
    std::optional<std::string> xdgConfigHome;
    std::filesystem::path expected;
  } cases[] = {
      {config, std::filesystem::path(config) / "corvane/secret.key"},
      {std::nullopt, std::filesystem::path(home) / ".config/corvane/secret.key"},
      {"", std::filesystem::path(home) / ".config/corvane/secret.key"},
      // A relative folder is not a valid setting of the variable; it is ignored.
      {"relative/config", std::filesystem::path(home) / ".config/corvane/secret.key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdgConfigHome.value_or("(unset)"));
    // Set anew per case. Unset, empty and relative values lead to ".config" below HOME; an
    // absolute folder is used as it is.
    testing::ScopedEnvironment variable("XDG_CONFIG_HOME", c.xdgConfigHome);
    EXPECT_EQ(SecretProtection::DefaultKeyFile(), c.expected);
  }
}

} // namespace
} // namespace corvane::platform
