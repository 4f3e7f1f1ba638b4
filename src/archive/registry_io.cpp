#include "archive/registry_io.h"

#include <optional>

#include "archive/registry_text.h"
#include "platform/text.h"
#include "platform/text_lines.h"

namespace corvane::archive {
namespace {

using platform::Error;
using platform::MakeError;
using platform::RegistryKey;
using platform::RootKey;

constexpr std::string_view kCurrentUserName = "HKEY_CURRENT_USER";

// Windows keeps keys at most 512 levels deep; a deeper walk has followed a link loop.
constexpr int kMaxKeyDepth = 512;

// The root a name stands for. HKEY_DYN_DATA is a root of the export format that holds
// nothing here (Windows computed its data as it was read), so it gives no root: nothing
// is read from it or written to it. Any other name stands for the current user.
std::optional<RootKey> RootOf(std::string_view name) {
  struct Named {
    std::string_view name;
    RootKey root;
  };
  static constexpr Named kRoots[] = {
      {"HKEY_CLASSES_ROOT", RootKey::kClassesRoot},
      {"HKEY_CURRENT_USER", RootKey::kCurrentUser},
      {"HKEY_LOCAL_MACHINE", RootKey::kLocalMachine},
      {"HKEY_USERS", RootKey::kUsers},
      {"HKEY_CURRENT_CONFIG", RootKey::kCurrentConfig},
  };
  for (const Named& root : kRoots) {
    if (platform::EqualsNoCase(name, root.name)) return root.root;
  }
  if (platform::EqualsNoCase(name, "HKEY_DYN_DATA")) return std::nullopt;
  return RootKey::kCurrentUser;
}

Error BadLine(std::string_view line, std::string_view what) {
  return MakeError("The registry file line \"" + std::string(line) + "\" " + std::string(what));
}

// The root a key line of the registry editor's forms names, by its full or short name;
// nullopt for HKEY_DYN_DATA. The registry editor refuses a key under any other name,
// whereas an earlier file or an export made here takes it for the current user (RootOf).
platform::Result<std::optional<RootKey>> EditorRootOf(std::string_view name,
                                                      std::string_view line) {
  if (platform::EqualsNoCase(name, "HKEY_DYN_DATA")) return std::optional<RootKey>();
  const std::optional<RootKey> root = platform::RootKeyFromName(name);
  if (!root) return BadLine(line, "names no registry root");
  return root;
}

std::string JoinKeyPath(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "\\" + name;
}

// The keys of an export, by path below their root, in the order they are written.
class KeyCollector {
public:
  KeyCollector(platform::Registry& registry, RootKey root) : registry_(registry), root_(root) {}

  // Appends the subkeys of `path` and then, in turn, everything below each of them.
  platform::Status Collect(const std::string& path, int depth) {
    if (depth > kMaxKeyDepth) {
      return MakeError("The registry key \"" + registry_.Key(root_, path).FullName() +
                       "\" lies deeper than any key can; its links form a loop");
    }
    platform::Result<std::vector<std::string>> names = registry_.Key(root_, path).SubkeyNames();
    if (!names) return names.error();
    std::vector<std::string> children;
    for (const std::string& name : *names) {
      // A key line cannot hold a line break; such a key is left out and the export
      // reports it.
      if (name.find_first_of("\r\n") != std::string::npos) {
        skipped_.push_back(JoinKeyPath(path, name));
        continue;
      }
      children.push_back(JoinKeyPath(path, name));
    }
    paths_.insert(paths_.end(), children.begin(), children.end());
    for (const std::string& child : children) {
      platform::Status status = Collect(child, depth + 1);
      if (!status) return status;
    }
    return platform::Status::Ok();
  }

  std::vector<std::string>& Paths() { return paths_; }
  const std::vector<std::string>& Skipped() const { return skipped_; }

private:
  platform::Registry& registry_;
  RootKey root_;
  std::vector<std::string> paths_;
  std::vector<std::string> skipped_;
};

} // namespace

bool TIORegistry::ExportKey(std::string_view rootName, std::string_view keyPath,
                            bool includeSubKeys, std::string_view fileName) {
  lastErrorText_.clear();
  const std::string writtenRoot =
      rootName.empty() ? std::string(kCurrentUserName) : std::string(rootName);
  const std::optional<RootKey> root = RootOf(writtenRoot);
  // The path as the caller spelled it, without the leading backslash the adapters write.
  const std::string path = registry_.Key(RootKey::kCurrentUser, keyPath).path();

  std::vector<std::string> keys{path};
  std::optional<Error> failure;
  bool keysRead = true;
  if (root) {
    const RegistryKey key = registry_.Key(*root, path);
    platform::Result<bool> exists = key.Exists();
    if (!exists) {
      failure = exists.error();
      keysRead = false;
    } else if (!*exists) {
      // An export opens its key with creation allowed, so a missing key is created
      // empty. While Wine owns the registry nothing may be written; the key is then
      // left missing, and the empty block says the same.
      (void)key.Create();
    }
    if (keysRead && includeSubKeys) {
      KeyCollector collector(registry_, *root);
      platform::Status collected = collector.Collect(path, 1);
      if (!collected) {
        failure = collected.error();
        keysRead = false;
      } else if (!collector.Skipped().empty()) {
        failure = MakeError("The registry key \"" +
                            registry_.Key(*root, collector.Skipped().front()).FullName() +
                            "\" has a line break in its name and cannot be exported");
      }
      keys.insert(keys.end(), collector.Paths().begin(), collector.Paths().end());
    }
  }

  // Keys that cannot be read leave the header alone: the file then imports as nothing.
  std::vector<std::string> lines{std::string(kRegHeader), std::string(kEscapedMark)};
  for (const std::string& keyPathText : keysRead ? keys : std::vector<std::string>()) {
    lines.emplace_back();
    lines.push_back(KeyLine(writtenRoot, keyPathText));
    if (!root) continue;
    platform::Result<std::vector<platform::NamedValue>> values =
        registry_.Key(*root, keyPathText).Values();
    if (!values) continue; // values that cannot be read are left out
    for (const platform::NamedValue& value : *values)
      lines.push_back(ValueLine(value));
  }

  if (fileName.empty() || exportDestination_ == TExpImpSource::eiProperty) {
    registryData_.insert(registryData_.end(), lines.begin(), lines.end());
  } else if (platform::Status written = files_.WriteFile(fileName, platform::JoinLines(lines));
             !written) {
    failure = written.error();
  }
  if (failure) lastErrorText_ = failure->message;
  return !failure;
}

bool TIORegistry::ImportFile(std::string_view fileName) {
  lastErrorText_.clear();
  std::vector<std::string> lines;
  if (importSource_ == TExpImpSource::eiFile) {
    if (!files_.FileExists(fileName)) {
      lastErrorText_ = "File \"" + std::string(fileName) + "\" not found.";
      prompts_.ShowMessage(
          {lastErrorText_, "Corvane", platform::MessageButtons::kOk, platform::MessageIcon::kNone});
      return false;
    }
    platform::Result<std::string> bytes = files_.ReadFile(fileName);
    if (!bytes) {
      lastErrorText_ = bytes.message();
      return false;
    }
    platform::Result<std::vector<std::string>> read = ReadRegText(*bytes, fileName);
    if (!read) {
      lastErrorText_ = read.message();
      return false;
    }
    lines = std::move(*read);
  } else {
    lines = NormalizedRegTextLines(registryData_);
  }
  const RegTextForm form = FormOf(lines);
  // Every form but the earlier one is read whole: a line that is none of its forms is an
  // error, not a line to pass over.
  const bool strict = form != RegTextForm::kEarlier;
  const bool editor = form == RegTextForm::kEditor || form == RegTextForm::kUnicodeEditor;

  // One batch holds the lock for the whole file and writes each changed hive once.
  platform::Result<platform::RegistryBatch> batch = registry_.BeginBatch();
  if (!batch) {
    lastErrorText_ = batch.message();
    return false;
  }
  std::optional<RegistryKey> key;
  platform::Status failure;
  for (const std::string& line : lines) {
    const std::string_view text = WithoutLeadingBlanks(line);
    if (text.empty() || text == kRegHeader || text == kUnicodeRegHeader) continue;
    if (text.front() == '[') {
      key.reset();
      const KeyLineParts parts = ParseKeyLine(text);
      platform::Result<std::optional<RootKey>> root =
          editor ? EditorRootOf(parts.rootName, text)
                 : platform::Result<std::optional<RootKey>>(RootOf(parts.rootName));
      if (strict && text.back() != ']') {
        failure = BadLine(text, "opens a key without closing it with \"]\"");
      } else if (!root) {
        failure = root.error();
      } else if (!*root) {
        // Its values have nowhere to go.
      } else if (parts.deletes) {
        const RegistryKey doomed = registry_.Key(**root, parts.keyPath);
        if (doomed.path().empty()) {
          failure = BadLine(text, "would delete a whole registry root");
        } else if (platform::Result<bool> deleted = doomed.Delete(); !deleted) {
          failure = deleted.error();
        }
      } else {
        key = registry_.Key(**root, parts.keyPath);
        failure = key->Create();
      }
    } else if (text.front() == '"' || (strict && text.front() == '@')) {
      platform::Result<std::optional<ValueLineParts>> value = ParseValueLineParts(text, form);
      if (!value) {
        failure = value.error();
      } else if (*value && key && (*value)->deletes) {
        if (platform::Result<bool> deleted = key->DeleteValue((*value)->named.name); !deleted) {
          failure = deleted.error();
        }
      } else if (*value && key) {
        // A value before the first key line, or after a deleted key, names no key and
        // is left out.
        failure = key->SetValue((*value)->named.name, (*value)->named.value);
      }
    } else if (strict && text.front() != ';') {
      failure = BadLine(text, "is no key, value or comment line");
    }
    if (!failure) break;
  }
  // What was applied before a failure stays applied.
  platform::Status committed = batch->Commit();
  if (!failure) {
    lastErrorText_ = failure.message();
    return false;
  }
  if (!committed) {
    lastErrorText_ = committed.message();
    return false;
  }
  return true;
}

} // namespace corvane::archive
