/*
 * Moves the store file paths in Outlook's mail profiles to where a restore put the files, and
 * turns an export of the profiles key into its other form. RewriteStorePaths goes down from
 * profiles to services; RewriteService then reads a service's two path values, asks
 * RestoredStorePath for each and writes back only those that get a new path. The StoreMoves handed
 * down this chain must be filled in first, and the profiles must already be in the registry.
 * OtherProfilesForm works on text lines alone.
 */
#include "clients/outlook_profiles.h"

#include "archive/registry_text.h"
#include "platform/registry_value.h"
#include "platform/text.h"

namespace corvane::clients::outlook {
namespace {

// The search texts must stay in lower case because they are looked for in a lowered copy of the
// line; the spelled form is what gets inserted.
constexpr std::string_view kNtPart = "windows nt\\currentversion\\";
constexpr std::string_view kNtPartSpelled = "Windows NT\\CurrentVersion\\";
constexpr std::string_view kOlderParent = "microsoft\\windows messaging";
constexpr std::string_view kMessagingPart = "windows messaging";

// Lower case of ASCII letters only. The texts searched for are ASCII, and byte positions
// found in the lowered line must hold in the line itself, which full case folding of
// other letters would not keep.
std::string AsciiLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool IsKeyLine(std::string_view line) {
  const std::string_view text = archive::WithoutLeadingBlanks(line);
  return !text.empty() && text.front() == '[';
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  // An empty part would be found in every text, so without this test an old folder the archive
  // does not name would match every store path.
  return !part.empty() &&
         platform::FoldCase(text).find(platform::FoldCase(part)) != std::string::npos;
}

// The 8-bit store path value written back in the type it had: a string, or the bytes
// of the path with a terminating zero, as the client keeps it.
platform::RegistryValue StorePathValue(const platform::RegistryValue& old, std::string_view path) {
  if (old.IsText())
    return platform::RegistryValue::Raw(old.type, platform::RegistryValue::String(path).data);
  std::string bytes(path);
  bytes.push_back('\0');
  return platform::RegistryValue::Raw(old.type, std::move(bytes));
}

std::string TextOfStorePathValue(const platform::RegistryValue& value) {
  if (value.IsText()) return value.AsText();
  // Without a zero byte, find gives npos and substr then takes all the bytes.
  const std::size_t end = value.data.find('\0');
  return value.data.substr(0, end);
}

// The two values are moved independently, each from its own text, and a missing one is skipped.
// The first failed read or write ends the work.
platform::Status RewriteService(const platform::RegistryKey& service, const StoreMoves& moves) {
  platform::Result<std::optional<platform::RegistryValue>> narrow =
      service.ReadValue(kStorePathValue);
  if (!narrow) return narrow.error();
  if (*narrow) {
    const std::optional<std::string> moved =
        RestoredStorePath(TextOfStorePathValue(**narrow), moves);
    if (moved) {
      platform::Status set = service.SetValue(kStorePathValue, StorePathValue(**narrow, *moved));
      if (!set) return set;
    }
  }
  // The UTF-16 path is read from its bytes whatever type it was given.
  platform::Result<std::optional<platform::RegistryValue>> wide =
      service.ReadValue(kUnicodeStorePathValue);
  if (!wide) return wide.error();
  if (*wide) {
    const std::optional<std::string> moved =
        RestoredStorePath(DecodeUnicodeStorePath((*wide)->data), moves);
    if (moved) return service.SetBinary(kUnicodeStorePathValue, EncodeUnicodeStorePath(*moved));
  }
  return platform::Status::Ok();
}

platform::Status RewriteProfile(platform::Registry& registry, std::string_view profilesKey,
                                const std::string& profile, const StoreMoves& moves) {
  const platform::RegistryKey key =
      registry.Key(platform::RootKey::kCurrentUser, profilesKey).Subkey(profile);
  platform::Result<std::vector<std::string>> services = key.SubkeyNames();
  if (!services) return services.error();
  for (const std::string& service : *services) {
    platform::Status rewritten = RewriteService(key.Subkey(service), moves);
    if (!rewritten) return rewritten;
  }
  return platform::Status::Ok();
}

} // namespace

std::string EncodeUnicodeStorePath(std::string_view path) {
  std::string bytes = platform::TextToUtf16Bytes(path);
  bytes.append(3, '\0');
  return bytes;
}

std::string DecodeUnicodeStorePath(std::string_view bytes) {
  std::u16string units;
  // The bound drops an odd last byte. "D:\a.pst" is encoded as 16 + 3 = 19 bytes; the unit at byte
  // 16 is zero and ends the loop.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts keep a byte of 0x80 or more from being sign-extended over the other half: E9 00
    // has to give 0x00E9.
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return platform::Utf16ToUtf8(units);
}

std::string ReadStorePath(const platform::RegistryKey& service) {
  platform::Result<std::optional<platform::RegistryValue>> narrow =
      service.ReadValue(kStorePathValue);
  // A failed read falls through to the UTF-16 value, but an 8-bit value that is present wins even
  // when its text is empty.
  if (narrow.ok() && *narrow) return TextOfStorePathValue(**narrow);
  platform::Result<std::optional<platform::RegistryValue>> wide =
      service.ReadValue(kUnicodeStorePathValue);
  if (wide.ok() && *wide) return DecodeUnicodeStorePath((*wide)->data);
  return {};
}

std::vector<std::string> OtherProfilesForm(std::vector<std::string> lines) {
  bool removed = false;
  for (std::string& line : lines) {
    if (!IsKeyLine(line)) continue;
    const std::size_t at = AsciiLower(line).find(kNtPart);
    if (at == std::string::npos) continue;
    line.erase(at, kNtPart.size());
    removed = true;
  }
  // The second loop would match the lines just shortened and put the part back in.
  if (removed) return lines;
  for (std::string& line : lines) {
    if (!IsKeyLine(line)) continue;
    const std::size_t at = AsciiLower(line).find(kOlderParent);
    if (at == std::string::npos) continue;
    // The match is 27 characters long and its messaging part 17, so the insertion point is 10
    // characters in, right after "Microsoft\".
    line.insert(at + kOlderParent.size() - kMessagingPart.size(), kNtPartSpelled);
  }
  return lines;
}

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::optional<char> DriveOfPath(std::string_view path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::nullopt;
  const char letter = path[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
  return letter;
}

std::optional<std::string> RestoredStorePath(std::string_view path, const StoreMoves& moves) {
  const std::string name = FileNameOfPath(path);
  // A path without a backslash, or ending in one, names no file and stays as it is.
  if (name.empty()) return std::nullopt;
  std::optional<std::string> restored;
  const std::optional<char> drive = DriveOfPath(path);
  // A path without a drive root, such as a network path, counts as being on a missing drive, and
  // so does any path when driveExists is not set.
  if (!drive || !moves.driveExists || !moves.driveExists(*drive))
    restored = moves.roamingOutlook + "\\" + name;
  if (ContainsNoCase(path, moves.oldAppData)) restored = moves.roamingOutlook + "\\" + name;
  const std::string folder = FolderOfPath(path);
  for (const auto& [from, to] : moves.movedFolders) {
    // The whole folder must match, so a store in a subfolder of a moved folder is not caught here.
    // With "E:\Mail\" moved to "C:\New\", "E:\Mail\a.pst" becomes "C:\New\a.pst", even if the
    // missing drive E: had already chosen the roaming folder.
    if (platform::EqualsNoCase(folder, from)) {
      restored = to + name;
      break;
    }
  }
  if (ContainsNoCase(path, moves.oldLocalAppData)) restored = moves.localOutlook + "\\" + name;
  return restored;
}

platform::Status RewriteStorePaths(platform::Registry& registry, const StoreMoves& moves) {
  platform::Result<platform::RegistryBatch> batch = registry.BeginBatch();
  if (!batch) return batch.error();
  platform::Result<std::vector<std::string>> profiles =
      registry.Key(platform::RootKey::kCurrentUser, kProfilesKey).SubkeyNames();
  if (!profiles) return profiles.error();
  for (const std::string& profile : *profiles) {
    // The names listed below kProfilesKey serve for both forms, so the profiles have to be there
    // before this runs.
    for (const std::string_view form : {kProfilesKey, kOlderProfilesKey}) {
      platform::Status rewritten = RewriteProfile(registry, form, profile, moves);
      if (!rewritten) return rewritten;
    }
  }
  // Reached only when every service was rewritten without an error; each failure above returns
  // before the commit.
  return batch->Commit();
}

} // namespace corvane::clients::outlook
