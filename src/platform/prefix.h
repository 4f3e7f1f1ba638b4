#pragma once

// The Windows environment the program works in: a Wine prefix on the host, or a Windows
// installation on disk (a mounted Windows drive) opened for one of its users. Every other
// platform object is made for one Prefix, so that a test can point the whole program at
// a fixture folder without touching the user's own environment; which kind it is, is
// decided once, when it is made, and only the platform layer looks at it.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/installation.h"

namespace corvane::platform {

enum class Hive { kUser, kMachine, kDefaultUser };

class Prefix {
public:
  explicit Prefix(std::filesystem::path root);

  // $WINEPREFIX when set and not empty, otherwise ~/.wine.
  static std::filesystem::path DefaultRoot();
  // The environment of this process: the installation that PublishToProcess made known
  // when there is one (the archiver library, loaded by the program, finds it so),
  // otherwise the prefix at DefaultRoot().
  static Prefix FromEnvironment();
  // Makes this environment the one FromEnvironment gives in this process and in the
  // programs it starts, through environment variables as $WINEPREFIX does for a prefix.
  void PublishToProcess() const;
  // Whether this process was given an installation on disk by PublishToProcess (here or
  // in the program that started it).
  static bool InstallationPublished();
  // A Windows installation on disk; Root() is then its C: folder.
  static Prefix ForInstallation(Installation installation);

  // The installation this environment is, or null for a Wine prefix.
  const Installation* installation() const { return installation_.get(); }

  const std::filesystem::path& Root() const { return root_; }

  // The Windows user name, by Wine's rule: $USER (its last component, should it hold a
  // path), or the account name when $USER is unset or names no folder of its own.
  const std::string& UserName() const { return userName_; }

  // user.reg, system.reg or userdef.reg inside the prefix.
  std::filesystem::path HivePath(Hive hive) const;

  // The lock file that serialises every change to the hives between our processes: in
  // the prefix, or for an installation on disk in the user's runtime folder, so that
  // working on a Windows disk writes nothing to it that a restore did not ask for.
  std::filesystem::path RegistryLockPath() const;

private:
  std::filesystem::path root_;
  std::string userName_;
  std::shared_ptr<const Installation> installation_;
};

} // namespace corvane::platform
