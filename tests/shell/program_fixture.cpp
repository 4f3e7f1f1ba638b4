#include "shell/program_fixture.h"

#include <fstream>

#include "platform/prefix_setup.h"

namespace corvane::shell {

namespace fs = std::filesystem;

void MakeEnvironment(const fs::path& root, const fs::path& serverFolder) {
  platform::Result<bool> made = platform::EnsurePrefix(
      platform::Prefix(root), testing::IsolatedRegistryOptions(serverFolder));
  // ASSERT_TRUE can only be used in a function returning void, so EnvironmentFiles, which returns
  // a value, leaves this step to a call.
  ASSERT_TRUE(made.ok()) << made.message();
}

namespace {

// The fixture's scripted prompts lent to a context, so that a test reads what was asked
// after the context has gone.
class LentPrompts final : public platform::Prompts {
public:
  explicit LentPrompts(platform::Prompts& prompts) : prompts_(prompts) {}
  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override {
    return prompts_.ShowMessage(request);
  }
  std::optional<std::string> AskPassword(const platform::PasswordRequest& request) override {
    return prompts_.AskPassword(request);
  }
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) override {
    return prompts_.AskAboutRunningPrograms(request);
  }
  std::optional<std::string> AskForVolume(const platform::VolumeRequest& request) override {
    return prompts_.AskForVolume(request);
  }
  bool CanAskUser() const override { return prompts_.CanAskUser(); }

private:
  // Not owned: the prompts must outlive the context that holds this forwarder.
  platform::Prompts& prompts_;
};

} // namespace

testing::PrefixFiles EnvironmentFiles(const fs::path& root, const fs::path& serverFolder) {
  MakeEnvironment(root, serverFolder);
  // The drive links are made again, as the fixture writers make them.
  fs::remove(root / "dosdevices" / "c:");
  fs::remove(root / "dosdevices" / "z:");
  return testing::PrefixFiles(root);
}

// Members are initialised in the order the class declares them, and later ones read earlier ones:
// temp_ gives prefixRoot_, and prefix_ must have made the environment before registry_ is opened
// on it.
ProgramTest::ProgramTest()
    : prefixRoot_(temp_.path() / "prefix"), winePrefix_("WINEPREFIX", prefixRoot_.string()),
      configHome_("XDG_CONFIG_HOME", (temp_.path() / "config").string()),
      runtimeFolder_("XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()),
      registryOptions_(testing::IsolatedRegistryOptions(temp_.path() / "server")),
      prefix_(EnvironmentFiles(prefixRoot_, temp_.path() / "server")),
      registry_(platform::Prefix(prefixRoot_), registryOptions_),
      ownPrompts_(std::make_unique<testing::ScriptedPrompts>()) {
  prompts_ = ownPrompts_.get();
  fs::create_directories(temp_.path() / "runtime");
}

ProgramEnvironment ProgramTest::Environment() {
  ProgramEnvironment environment;
  environment.programFolder = programFolder_;
  environment.dataFolder = dataFolder_;
  environment.libraryFolder = libraryFolder_;
  environment.prefixRoot = prefixRoot_;
  environment.registryOptions = registryOptions_;
  environment.secretKeyFile = temp_.path() / "config" / "secret.key";
  environment.prompts = std::make_unique<LentPrompts>(*prompts_);
  environment.diagnostics = &diagnostics_;
  environment.windowSource = [this]() -> platform::Result<std::vector<platform::TopLevelWindow>> {
    return windows_;
  };
  environment.processSource = [this]() -> platform::Result<std::vector<platform::ProcessEntry>> {
    return processes_;
  };
  environment.terminate = [this](platform::ProcessId id) -> platform::Status {
    terminated_.push_back(id);
    if (terminateFails_) return platform::MakeError("access denied");
    return platform::Status::Ok();
  };
  environment.wineWait = std::chrono::milliseconds(300);
  environment.dateText = dateText_;
  return environment;
}

ProgramContext& ProgramTest::Context() {
  // A second call returns the same context; after context_.reset() the next call builds a new one
  // from the current fields.
  if (context_) return *context_;
  context_ = std::make_unique<ProgramContext>(Environment());
  EXPECT_TRUE(context_->Create()) << diagnostics_.str();
  return *context_;
}

std::string ProgramTest::AppData() const {
  return "C:\\users\\" + platform::Prefix(prefixRoot_).UserName() + "\\AppData\\Roaming";
}

} // namespace corvane::shell
