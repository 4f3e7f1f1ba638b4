/*
 * Writes and reads the INI manifests that describe a backup: one names the client and its ticked
 * identities and items, the other lists numbered folders. On the way out, a manifest is started
 * from a deleted file, its sections are written, and it is flushed once at the end; the first
 * failure stops the chain and is returned. On the way in, the caller opens the manifest and passes
 * it to the matching read function. Both directions share the section and key names and the
 * numbering from 1, so a change to either must be made on both sides.
 */
#include "archive/manifests.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::archive {
namespace {

// One row of the table that both lookups scan. The array's size must equal its number of rows: a
// spare element would have an empty name and code 0, which ClientCodeFromManifestName returns for
// an unknown name.
struct ClientName {
  std::string_view name;
  ClientCode code;
};

// Every client variant with the name its archives carry.
constexpr std::array<ClientName, 17> kClientNames = {{
    {"OutlookExpress", 1},
    {"Outlook", 2},
    {"Eudora", 3},
    {"IncrediMail", 4},
    {"PegasusMail", 5},
    {"TheBat", 6},
    {"PocoMail2", 72},
    {"PocoMail3", 73},
    {"PocoMail4", 74},
    {"PocoMail20", 720},
    {"Opera", 86},
    {"Opera7", 87},
    {"Opera9", 88},
    {"Netscape4", 94},
    {"Netscape", 967},
    {"Favorites", 10},
    {"Thunderbird", 11},
}};

constexpr std::string_view kBackupSection = "Backup";
constexpr std::string_view kEmailClientKey = "EmailClient";
constexpr std::string_view kIdentitiesSection = "Identities";
constexpr std::string_view kItemsSection = "Items";
constexpr std::string_view kItemKey = "Item";
constexpr std::string_view kDirectorySection = "Directory";
constexpr std::string_view kDirectoryKey = "Dir";

// The argument is evaluated before the call, so every write has been tried by now. A failed write
// is returned as it is and skips the flush.
platform::Status Flushed(platform::IniFile& manifest, platform::Status written) {
  if (!written) return written;
  return manifest.Flush();
}

} // namespace

// The returned view points into the constant table, so it stays valid after the call.
std::optional<std::string_view> ManifestClientName(ClientCode code) {
  const auto found = std::find_if(kClientNames.begin(), kClientNames.end(),
                                  [code](const ClientName& entry) { return entry.code == code; });
  if (found == kClientNames.end()) return std::nullopt;
  return found->name;
}

// Names must match exactly, letter case included; 0 means no match, and no row uses that code.
ClientCode ClientCodeFromManifestName(std::string_view name) {
  const auto found = std::find_if(kClientNames.begin(), kClientNames.end(),
                                  [name](const ClientName& entry) { return entry.name == name; });
  return found == kClientNames.end() ? 0 : found->code;
}

std::string WorkFolderFile(std::string_view workFolder, std::string_view fileName) {
  return std::string(workFolder) + "\\" + std::string(fileName);
}

platform::Result<platform::IniFile> StartManifest(const platform::FileSystem& files,
                                                  std::string_view workFolder,
                                                  std::string_view fileName) {
  const std::string path = WorkFolderFile(workFolder, fileName);
  // A manifest left by an earlier backup would lend this one its sections.
  if (files.FileExists(path)) {
    platform::Status deleted = files.DeleteFile(path);
    if (!deleted) return deleted.error();
  }
  return OpenManifest(files, path);
}

// Only the path translation can fail here. Whether the file exists is not checked.
platform::Result<platform::IniFile> OpenManifest(const platform::FileSystem& files,
                                                 std::string_view path) {
  platform::Result<std::filesystem::path> host = files.Paths().ToHostPath(path);
  if (!host) return host.error();
  return platform::IniFile(*host);
}

// Numbers values from 1 without gaps and removes nothing: writing two folders over an older five
// would leave Dir3 to Dir5 behind, and the reader would count them.
platform::Status WriteNumberedValues(platform::IniFile& manifest, std::string_view section,
                                     std::string_view keyPrefix,
                                     const std::vector<std::string>& values) {
  for (std::size_t k = 1; k <= values.size(); ++k) {
    platform::Status written =
        manifest.WriteString(section, std::string(keyPrefix) + std::to_string(k), values[k - 1]);
    if (!written) return written;
  }
  return {};
}

std::vector<std::string> ReadNumberedValues(const platform::IniFile& manifest,
                                            std::string_view section, std::string_view keyPrefix) {
  // The section's entry count sets how many numbers are read, so the keys must run from 1 without
  // gaps. With only Item1 and Item3 the count is 2: Item1 is read, Item2 comes back empty and
  // Item3 is never reached.
  const std::size_t count = manifest.ReadSectionValues(section).size();
  std::vector<std::string> values;
  values.reserve(count);
  for (std::size_t k = 1; k <= count; ++k)
    values.push_back(manifest.ReadString(section, std::string(keyPrefix) + std::to_string(k), ""));
  return values;
}

// Filtering comes before numbering, so unticked entries leave no gap: with A and C ticked and B
// not, A becomes Item1 and C Item2.
std::vector<std::string> TickedCaptions(const std::vector<selected>& list) {
  std::vector<std::string> captions;
  for (const selected& entry : list) {
    if (entry.Ticked) captions.push_back(entry.Caption);
  }
  return captions;
}

platform::Status WriteClientSections(platform::IniFile& manifest, std::string_view emailClient,
                                     const BackupSelection& selection) {
  platform::Status written = manifest.WriteString(kBackupSection, kEmailClientKey, emailClient);
  if (!written) return written;
  written = WriteNumberedValues(manifest, kIdentitiesSection, kItemKey,
                                TickedCaptions(selection.Identities));
  if (!written) return written;
  return WriteNumberedValues(manifest, kItemsSection, kItemKey, TickedCaptions(selection.Items));
}

platform::Status WriteClientManifest(const platform::FileSystem& files, std::string_view workFolder,
                                     const BackupSelection& selection) {
  // Looked up before StartManifest, so an unknown code returns an error without deleting the
  // existing manifest.
  const std::optional<std::string_view> emailClient = ManifestClientName(selection.ClientCode);
  if (!emailClient) {
    return platform::MakeError("No client has the code " + std::to_string(selection.ClientCode) +
                               ".");
  }
  platform::Result<platform::IniFile> manifest =
      StartManifest(files, workFolder, kClientManifestName);
  if (!manifest) return manifest.error();
  return Flushed(*manifest, WriteClientSections(*manifest, *emailClient, selection));
}

bool ClientManifest::HoldsItem(std::string_view caption) const {
  return std::find(items.begin(), items.end(), caption) != items.end();
}

ClientManifest ReadClientManifest(const platform::IniFile& manifest) {
  ClientManifest read;
  read.emailClient = manifest.ReadString(kBackupSection, kEmailClientKey, "");
  // An unknown name gives code 0 but is no error; emailClient keeps the text as read.
  read.clientCode = ClientCodeFromManifestName(read.emailClient);
  read.identities = ReadNumberedValues(manifest, kIdentitiesSection, kItemKey);
  read.items = ReadNumberedValues(manifest, kItemsSection, kItemKey);
  return read;
}

platform::Status WriteDirectoryManifest(const platform::FileSystem& files,
                                        std::string_view workFolder,
                                        const std::vector<std::string>& folders) {
  platform::Result<platform::IniFile> manifest =
      StartManifest(files, workFolder, kDirectoryManifestName);
  if (!manifest) return manifest.error();
  return Flushed(*manifest,
                 WriteNumberedValues(*manifest, kDirectorySection, kDirectoryKey, folders));
}

// Element k - 1 belongs to number k, which ExtractFolderTree relies on when it pairs each folder
// with its prefix.
std::vector<std::string> ReadDirectoryManifest(const platform::IniFile& manifest) {
  return ReadNumberedValues(manifest, kDirectorySection, kDirectoryKey);
}

} // namespace corvane::archive
