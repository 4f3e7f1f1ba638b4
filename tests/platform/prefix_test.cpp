#include "platform/prefix.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/scoped_environment.h"

namespace corvane::platform {
namespace {

// Wine makes the profile folder C:\users\<name> after $USER, whatever the account is
// called (checked with Wine 8: "USER=someone wineboot -i" makes drive_c/users/someone),
// and after the last component of a $USER that holds a path. The program must write
// where Wine will look.
TEST(PrefixTest, UserNameFollowsWinesRule) {
  const passwd* entry = ::getpwuid(::getuid());
  const std::string account = entry != nullptr ? entry->pw_name : "user";
  const std::pair<std::optional<std::string>, std::string> kCases[] = {
      {std::nullopt, account},
      {"someone", "someone"},
      {"Ann Lee", "Ann Lee"},
      {"home/someone", "someone"},
      {"domain\\someone", "someone"},
      // Names that would put the profile at or above C:\users are never taken.
      {"", account},
      {"..", account},
      {"../..", account},
      {".", account},
      {"someone/", account},
  };
  for (const auto& [user, expected] : kCases) {
    testing::ScopedEnvironment scoped("USER", user);
    EXPECT_EQ(Prefix("/nonexistent").UserName(), expected) << user.value_or("(unset)");
  }
}

} // namespace
} // namespace corvane::platform
