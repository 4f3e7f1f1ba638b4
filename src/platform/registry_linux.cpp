#include "platform/registry.h"

#include <set>

#include "platform/registry_store_linux.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// One row per root. RootKeyName gives out the long name only, while RootKeyFromName accepts both
// names in any case.
struct RootKeyEntry {
  RootKey root;
  std::string_view name;
  std::string_view shortName;
};

constexpr RootKeyEntry kRootKeys[] = {
    {RootKey::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RootKey::kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RootKey::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RootKey::kUsers, "HKEY_USERS", "HKU"},
    {RootKey::kCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
};

// Callers write paths as Windows does, with or without a leading backslash and with
// doubled backslashes where a folder-like prefix met a name; all name the same key.
std::string NormalizePath(std::string_view path) {
  std::string normal;
  normal.reserve(path.size());
  size_t start = 0;
  // Takes the text between backslashes and skips empty pieces, so "\A\\B" and "A\B\" both become
  // "A\B". When no backslash is left, end is the path's size and start moves one past it, which
  // ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!normal.empty()) normal.push_back('\\');
      normal.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return normal;
}

std::string DisplayName(std::string_view valueName) {
  return valueName.empty() ? "(default)" : "\"" + std::string(valueName) + "\"";
}

Error MountPointError(const std::string& key) {
  return MakeError(key + " holds only the keys of the registry's hives; it cannot be changed");
}

} // namespace

std::string_view RootKeyName(RootKey root) {
  for (const RootKeyEntry& entry : kRootKeys) {
    if (entry.root == root) return entry.name;
  }
  return "HKEY_CURRENT_USER";
}

// The name must be the root name alone: a path such as "HKCU\Software" matches no row and gives
// nullopt.
std::optional<RootKey> RootKeyFromName(std::string_view name) {
  for (const RootKeyEntry& entry : kRootKeys) {
    if (EqualsNoCase(name, entry.name) || EqualsNoCase(name, entry.shortName)) return entry.root;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// RegistryKey: reads

std::string RegistryKey::FullName() const {
  std::string name(RootKeyName(root_));
  if (!path_.empty()) name += "\\" + path_;
  return name;
}

// Makes no lookup, so the subkey need not exist. For a root key path_ is empty and the joined text
// begins with a backslash, which NormalizePath drops: "" and "Software" give "Software".
RegistryKey RegistryKey::Subkey(std::string_view path) const {
  return RegistryKey(registry_, root_, NormalizePath(path_ + "\\" + std::string(path)));
}

Result<bool> RegistryKey::Exists() const {
  auto location = registry_->store_->Find(root_, path_, false);
  if (!location) return location.error();
  return location->mountPoint || location->key != nullptr;
}

Result<std::vector<std::string>> RegistryKey::SubkeyNames() const {
  auto locations = registry_->store_->FindAll(root_, path_);
  if (!locations) return locations.error();
  std::vector<std::string> names;
  if (locations->size() == 1) {
    const Registry::Store::Location& location = locations->front();
    if (location.mountPoint) return location.mountNames;
    if (location.key == nullptr) return names;
    names.reserve(location.key->subkeys().size());
    for (const auto& subkey : location.key->subkeys())
      names.push_back(subkey->name());
    return names;
  }
  // Several places: a name both hold is listed once, in the spelling of the first, and
  // the list keeps the registry's order of names.
  std::set<std::string, NoCaseLess> merged;
  for (const Registry::Store::Location& location : *locations) {
    if (location.key == nullptr) continue;
    for (const auto& subkey : location.key->subkeys())
      merged.insert(subkey->name());
  }
  names.assign(merged.begin(), merged.end());
  return names;
}

Result<std::vector<std::string>> RegistryKey::ValueNames() const {
  auto values = registry_->store_->VisibleValues(root_, path_);
  if (!values) return values.error();
  std::vector<std::string> names;
  names.reserve(values->size());
  for (const HiveValue* value : *values)
    names.push_back(value->name);
  return names;
}

Result<std::vector<NamedValue>> RegistryKey::Values() const {
  auto visible = registry_->store_->VisibleValues(root_, path_);
  if (!visible) return visible.error();
  std::vector<NamedValue> values;
  values.reserve(visible->size());
  for (const HiveValue* value : *visible)
    values.push_back(NamedValue{value->name, value->value});
  return values;
}

Result<std::optional<RegistryValue>> RegistryKey::ReadValue(std::string_view name) const {
  auto locations = registry_->store_->FindAll(root_, path_);
  if (!locations) return locations.error();
  // Where several places hold the key, the first that has the value gives it.
  for (const Registry::Store::Location& location : *locations) {
    if (location.key == nullptr) continue;
    if (const HiveValue* value = location.key->FindValue(name))
      return std::optional<RegistryValue>(value->value);
  }
  return std::optional<RegistryValue>();
}

Result<bool> RegistryKey::HasValue(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  return value->has_value();
}

Result<std::optional<ValueType>> RegistryKey::TypeOf(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<ValueType>();
  return std::optional<ValueType>((*value)->type);
}

Error RegistryKey::WrongType(std::string_view name, ValueType actual,
                             std::string_view wanted) const {
  return MakeError("The registry value " + DisplayName(name) + " of \"" + FullName() + "\" is " +
                   ValueTypeName(actual) + ", not " + std::string(wanted));
}

Result<std::optional<std::string>> RegistryKey::ReadString(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<std::string>();
  if (!(*value)->IsText()) return WrongType(name, (*value)->type, "a string (REG_SZ)");
  return std::optional<std::string>((*value)->AsText());
}

Result<std::optional<uint32_t>> RegistryKey::ReadDword(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<uint32_t>();
  const std::optional<uint32_t> number = (*value)->AsDword();
  // Both tests are needed: AsDword looks only at the size, so four bytes of REG_BINARY would pass
  // it, and a REG_DWORD of three bytes has the right type but no number.
  if ((*value)->type != ValueType::kDword || !number) {
    return WrongType(name, (*value)->type, "a 32-bit number (REG_DWORD of 4 bytes)");
  }
  return number;
}

Result<std::optional<uint64_t>> RegistryKey::ReadQword(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<uint64_t>();
  const std::optional<uint64_t> number = (*value)->AsQword();
  if ((*value)->type != ValueType::kQword || !number) {
    return WrongType(name, (*value)->type, "a 64-bit number (REG_QWORD of 8 bytes)");
  }
  return number;
}

Result<std::optional<std::string>> RegistryKey::ReadBinary(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<std::string>();
  if ((*value)->type != ValueType::kBinary) {
    return WrongType(name, (*value)->type, "binary data (REG_BINARY)");
  }
  // The value is this call's own copy, so its bytes can be moved out without touching the hive.
  // Zero bytes inside the data are kept.
  return std::optional<std::string>(std::move((*value)->data));
}

Result<std::optional<std::vector<std::string>>>
RegistryKey::ReadMultiString(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value) return value.error();
  if (!*value) return std::optional<std::vector<std::string>>();
  if ((*value)->type != ValueType::kMultiString) {
    return WrongType(name, (*value)->type, "a list of strings (REG_MULTI_SZ)");
  }
  return std::optional<std::vector<std::string>>((*value)->AsMultiString());
}

// ---------------------------------------------------------------------------------------
// RegistryKey: writes. Each runs inside the open batch, or in a batch of its own.

template <class Change> Status RegistryKey::Write(Change change) const {
  Registry::Store& store = *registry_->store_;
  // Inside an open batch the change only alters the loaded hives. Writing them, or dropping them,
  // is left to whoever ends the outermost batch.
  if (store.InBatch()) return change(store);
  // The batch must begin before the change runs: it takes the lock and makes the store check the
  // files again, so the change is applied to current data.
  Result<RegistryBatch> batch = registry_->BeginBatch();
  if (!batch) return batch.error();
  Status status = change(store);
  if (!status) return status; // the batch ends unwritten
  return batch->Commit();
}

// Find makes every missing key along the path, not only the last. If all of them exist, no hive is
// marked as changed and the commit writes nothing.
Status RegistryKey::Create() const {
  return Write([&](Registry::Store& store) -> Status {
    auto location = store.Find(root_, path_, true);
    if (!location) return location.error();
    return Status::Ok();
  });
}

Status RegistryKey::SetValue(std::string_view name, const RegistryValue& value) const {
  return Write([&](Registry::Store& store) -> Status {
    auto location = store.Find(root_, path_, true);
    if (!location) return location.error();
    if (location->mountPoint) return MountPointError(FullName());
    if (location->key->SetValue(name, value)) {
      location->key->Touch(FileTimeNow());
      store.MarkChanged(location->hive);
    }
    return Status::Ok();
  });
}

Status RegistryKey::SetString(std::string_view name, std::string_view text) const {
  return SetValue(name, RegistryValue::String(text));
}

Status RegistryKey::SetExpandString(std::string_view name, std::string_view text) const {
  return SetValue(name, RegistryValue::ExpandString(text));
}

Status RegistryKey::SetDword(std::string_view name, uint32_t number) const {
  return SetValue(name, RegistryValue::Dword(number));
}

Status RegistryKey::SetQword(std::string_view name, uint64_t number) const {
  return SetValue(name, RegistryValue::Qword(number));
}

Status RegistryKey::SetBinary(std::string_view name, std::string_view bytes) const {
  return SetValue(name, RegistryValue::Binary(bytes));
}

Status RegistryKey::SetMultiString(std::string_view name,
                                   const std::vector<std::string>& items) const {
  return SetValue(name, RegistryValue::MultiString(items));
}

Result<bool> RegistryKey::DeleteValue(std::string_view name) const {
  bool deleted = false;
  Status status = Write([&](Registry::Store& store) -> Status {
    // The value is deleted where it is read from: the first place holding the key that
    // has it.
    auto locations = store.FindAll(root_, path_);
    if (!locations) return locations.error();
    for (const Registry::Store::Location& location : *locations) {
      if (location.key == nullptr || !location.key->RemoveValue(name)) continue;
      location.key->Touch(FileTimeNow());
      store.MarkChanged(location.hive);
      deleted = true;
      break;
    }
    return Status::Ok();
  });
  if (!status) return status.error();
  return deleted;
}

Result<bool> RegistryKey::Delete() const {
  const size_t split = path_.rfind('\\');
  const std::string parent = split == std::string::npos ? std::string() : path_.substr(0, split);
  const std::string name = split == std::string::npos ? path_ : path_.substr(split + 1);
  if (name.empty() || (root_ == RootKey::kUsers && parent.empty())) {
    return MakeError("The registry key \"" + FullName() + "\" is a root and cannot be deleted");
  }
  bool deleted = false;
  Status status = Write([&](Registry::Store& store) -> Status {
    // The parent is found following links; the key itself is removed by name, so that
    // deleting a link removes the link and leaves its target alone. Of a parent that
    // several places hold (HKEY_CLASSES_ROOT), the first that holds the key loses it.
    auto locations = store.FindAll(root_, parent);
    if (!locations) return locations.error();
    for (const Registry::Store::Location& location : *locations) {
      if (location.key == nullptr || !location.key->RemoveSubkey(name)) continue;
      location.key->Touch(FileTimeNow());
      store.MarkChanged(location.hive);
      deleted = true;
      break;
    }
    return Status::Ok();
  });
  if (!status) return status.error();
  return deleted;
}

// ---------------------------------------------------------------------------------------
// Batches

RegistryBatch::RegistryBatch(RegistryBatch&& other) noexcept
    : registry_(other.registry_), outermost_(other.outermost_), done_(other.done_) {
  // The moved-from batch counts as ended, so that its destructor does not end the same batch a
  // second time.
  other.done_ = true;
}

// Ending without Commit drops the changes only for the outermost batch. A joined batch just lowers
// the depth; its changes stay in memory for the outermost one to commit or abandon.
RegistryBatch::~RegistryBatch() {
  if (done_) return;
  if (outermost_) {
    registry_->store_->AbandonBatch();
  } else {
    registry_->store_->LeaveBatch();
  }
}

Status RegistryBatch::Commit() {
  if (done_) return MakeError("This registry batch has already ended");
  // Set before the outcome is known, because CommitBatch releases the lock and closes the batch
  // even when it fails; the destructor must not abandon it again.
  done_ = true;
  if (!outermost_) {
    registry_->store_->LeaveBatch();
    return Status::Ok();
  }
  return registry_->store_->CommitBatch();
}

// ---------------------------------------------------------------------------------------
// Registry

Registry::Registry(Prefix prefix, RegistryOptions options)
    : store_(std::make_unique<Store>(std::move(prefix), std::move(options))) {}

// Defined here, where Store is a complete type, as the unique_ptr needs in order to destroy it.
Registry::~Registry() = default;

const Prefix& Registry::prefix() const {
  return store_->prefix();
}

RegistryKey Registry::Key(RootKey root, std::string_view path) {
  return RegistryKey(this, root, NormalizePath(path));
}

// With kCreate the key is made if missing, and inside an open batch it reaches the disk only at
// the commit. In the other case a missing key is an error, unlike with Key, which checks nothing.
Result<RegistryKey> Registry::OpenKey(RootKey root, std::string_view path, Open mode) {
  RegistryKey key = Key(root, path);
  if (mode == Open::kCreate) {
    Status created = key.Create();
    if (!created) return created.error();
    return key;
  }
  Result<bool> exists = key.Exists();
  if (!exists) return exists.error();
  if (!*exists) return MakeError("The registry key \"" + key.FullName() + "\" does not exist");
  return key;
}

Result<RegistryBatch> Registry::BeginBatch() {
  // A nested batch must join: locking again would open the lock file anew, and flock would then
  // wait for the lock this store already holds. Joined batches must end before the outermost,
  // whose end sets the depth to 0.
  if (store_->InBatch()) {
    store_->JoinBatch();
    return RegistryBatch(this, false);
  }
  Status begun = store_->BeginBatch();
  if (!begun) return begun.error();
  return RegistryBatch(this, true);
}

std::vector<std::string> Registry::TakeWarnings() {
  return store_->TakeWarnings();
}

// Tells only the state at this moment. Writers need not ask first, since beginning a batch and
// committing changes both make this check themselves.
bool Registry::WineRunning() const {
  return WineServerRunning(store_->prefix().Root(), store_->options().wineServer);
}

} // namespace corvane::platform
