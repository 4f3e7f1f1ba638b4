/*
 * Builds archive names from a stem, an optional version text and a date, and reduces existing
 * names to a key that leaves the date out. That key ties the two halves together: two archives
 * belong to the same series when their keys are equal but for case. The choice of an archive to
 * reuse and the pruning both draw on one candidate list, sorted newest first, so they agree on
 * which archive is the newest earlier one. RunBackupJob asks for the archive to reuse before it
 * writes and prunes only afterwards.
 */
#include "shell/archive_naming.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "clients/client_codes.h"
#include "platform/text.h"
#include "settings/date_time.h"

namespace corvane::shell {
namespace {

// The search pattern in EarlierArchivesOf spells this extension out again, so the two must change
// together.
constexpr std::string_view kArchiveExtension = ".cvb";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters that a Windows file name cannot hold.
bool ForbiddenInFileName(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
  // control characters.
  return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
         static_cast<unsigned char>(c) < 0x20;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('\\');
  // The backslash stays on the folder, so callers can append a file name directly. A path without
  // one gives an empty folder.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Volume n >= 2 of an archive is the archive path followed by ".nnn".
std::string VolumePath(std::string_view archivePath, int number) {
  // Pads to three digits: volume 2 of "a.cvb" is "a.cvb.002".
  std::string suffix = std::to_string(number);
  while (suffix.size() < 3)
    suffix.insert(suffix.begin(), '0');
  return std::string(archivePath) + "." + suffix;
}

void DeleteArchiveWithVolumes(const platform::FileSystem& files, const std::string& path) {
  (void)files.DeleteFile(path);
  // Volumes are expected to be numbered without gaps, as the first number not found ends the loop.
  for (int number = 2; number < 1000; ++number) {
    const std::string volume = VolumePath(path, number);
    if (!files.FileExists(volume)) break;
    (void)files.DeleteFile(volume);
  }
}

} // namespace

std::string ArchiveNameStem(archive::ClientCode code, std::string_view windowsVersion) {
  using namespace clients;
  // Versions of one family share a stem, so only the version text can tell their archives apart.
  // Most stems end in a blank that sets off what follows and stays part of the name key.
  switch (code) {
  case kOutlookExpress:
    return windowsVersion == kWindowsVista ? "WindowsMailBackup" : "OExpressBackup";
  case kOutlook:
    return "OutlookBackup ";
  case kEudora:
    return "EudoraBackup ";
  case kIncrediMail:
    return "IncrediMailBackup ";
  case kPegasusMail:
    return "PegasusMailBackup ";
  case kTheBat:
    return "TheBatBackup ";
  case kInternetExplorer:
    return "FavoritesBackup ";
  case kThunderbird:
    return "ThunderbirdBackup ";
  case kPocoMail2:
  case kPocoMail3:
  case kPocoMail20:
    return "PocoMailBackup ";
  case kOpera6:
  case kOpera7:
  case kOpera9:
    return "OperaBackup ";
  case kNetscape4:
  case kNetscape6:
    return "NetscapeBackup ";
  default:
    return {};
  }
}

std::string_view VariantVersionText(archive::ClientCode code) {
  static constexpr std::array<std::pair<archive::ClientCode, std::string_view>, 9> kTexts{{
      {clients::kPocoMail2, "2.x"},
      {clients::kPocoMail3, "3.x"},
      {clients::kPocoMail4, "4.x"},
      {clients::kPocoMail20, "2.0"},
      {clients::kOpera6, "6.x"},
      {clients::kOpera7, "7.x"},
      {clients::kOpera9, "9.x"},
      {clients::kNetscape4, "4.x"},
      {clients::kNetscape6, "6.x/7.x"},
  }};
  for (const auto& [variant, text] : kTexts) {
    if (variant == code) return text;
  }
  return {};
}

// Works byte by byte, so "1/5/2024" becomes "1-5-2024" and a separator of several bytes becomes
// several dashes. The result holds only characters that ArchiveNameKey strips from the end of a
// name.
std::string DigitsAndDashes(std::string_view dateText) {
  std::string name(dateText);
  for (char& c : name) {
    if (!IsDigit(c)) c = '-';
  }
  return name;
}

std::string ShortDateForFileName() {
  const settings::CalendarDateTime today = settings::DecodeDateTime(settings::NowDateTime());
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: May 2024 is stored as 124 and 4.
  local.tm_year = today.year - 1900;
  local.tm_mon = today.month - 1;
  local.tm_mday = today.day;
  std::ostringstream text;
  // The user's regional setting, as the environment's locale gives it; a locale the
  // system does not have falls back to the classic one.
  try {
    text.imbue(std::locale(""));
  } catch (const std::runtime_error&) {
    text.imbue(std::locale::classic());
  }
  text << std::put_time(&local, "%x");
  return DigitsAndDashes(text.str());
}

std::string DefaultArchiveName(archive::ClientCode code, std::string_view windowsVersion,
                               std::string_view dateText, std::string_view versionText) {
  std::string name = ArchiveNameStem(code, windowsVersion);
  // Without this a code that has no stem would get a name made of the date alone.
  if (name.empty()) return name;
  if (!versionText.empty()) {
    for (const char c : versionText)
      name += ForbiddenInFileName(c) ? '-' : c;
    name += ' ';
  }
  name += dateText;
  name += kArchiveExtension;
  return name;
}

std::string ArchiveNameKey(std::string_view fileName, std::string_view userPrefix) {
  std::string_view name = fileName;
  if (name.size() >= kArchiveExtension.size() &&
      platform::EqualsNoCase(name.substr(name.size() - kArchiveExtension.size()),
                             kArchiveExtension)) {
    name.remove_suffix(kArchiveExtension.size());
  }
  // The strict size test leaves a name that consists of the prefix alone as it is, instead of
  // emptying it.
  if (!userPrefix.empty() && name.size() > userPrefix.size() &&
      platform::EqualsNoCase(name.substr(0, userPrefix.size()), userPrefix)) {
    name.remove_prefix(userPrefix.size());
  }
  // The blank before the date ends the loop and so protects digits in the version text:
  // "PocoMailBackup 2.0 1-5-2024" gives "PocoMailBackup 2.0 ", not "PocoMailBackup 2.".
  while (!name.empty() && (IsDigit(name.back()) || name.back() == '-'))
    name.remove_suffix(1);
  return std::string(name);
}

namespace {

// The other archives of the folder that belong to the same client version as archivePath,
// the newest first; at most kPruneListLimit of them.
std::vector<platform::FileInfo> EarlierArchivesOf(const platform::FileSystem& files,
                                                  std::string_view archivePath,
                                                  std::string_view userPrefix) {
  std::vector<platform::FileInfo> candidates;
  const std::string folder = FolderOf(archivePath);
  const std::string newName(archivePath.substr(folder.size()));
  const std::string newKey = ArchiveNameKey(newName, userPrefix);

  platform::Result<std::vector<platform::FileInfo>> listing = files.List(folder + "*.cvb");
  // A folder that cannot be listed counts as having no earlier archives, so nothing is reused or
  // pruned.
  if (!listing) return candidates;
  for (platform::FileInfo& entry : *listing) {
    if (entry.IsFolder()) continue;
    // The new archive itself is never deleted nor counted.
    if (platform::EqualsNoCase(folder + entry.name, archivePath)) continue;
    if (!platform::EqualsNoCase(ArchiveNameKey(entry.name, userPrefix), newKey)) continue;
    candidates.push_back(std::move(entry));
  }
  // Callers rely on this order: index 0 is the newest. Archives with equal times keep their
  // listing order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const platform::FileInfo& a, const platform::FileInfo& b) {
                     return a.lastWriteTime > b.lastWriteTime;
                   });
  // The cut comes after the sort, so it is the oldest archives that drop out.
  if (candidates.size() > kPruneListLimit) candidates.resize(kPruneListLimit);
  return candidates;
}

} // namespace

std::string EarlierArchiveToReuse(const platform::FileSystem& files, std::string_view archivePath,
                                  std::string_view userPrefix) {
  // An archive being overwritten is the newest of all: it was written by the last backup
  // to this very name.
  if (files.FileExists(archivePath)) return std::string(archivePath);
  const std::vector<platform::FileInfo> earlier = EarlierArchivesOf(files, archivePath, userPrefix);
  if (earlier.empty()) return {};
  return FolderOf(archivePath) + earlier.front().name;
}

std::vector<std::string> PruneEarlierArchives(const platform::FileSystem& files, PruneRule rule,
                                              std::string_view archivePath,
                                              std::string_view userPrefix) {
  std::vector<std::string> deleted;
  if (rule.mode != 1 && rule.mode != 3) return deleted;
  // A count of 0 would otherwise make the loop below start at the first candidate and delete them
  // all.
  if (rule.mode == 3 && rule.keep <= 0) return deleted;

  const std::string folder = FolderOf(archivePath);
  const std::vector<platform::FileInfo> candidates =
      EarlierArchivesOf(files, archivePath, userPrefix);

  // The loop deletes the positions from keep up to, but not including, last. Mode 1 gives 0 and 1,
  // the newest only; mode 3 with keep 3 and five candidates deletes positions 3 and 4. The new
  // archive is not a candidate, so it remains in addition to the ones kept.
  const std::size_t keep = rule.mode == 1 ? 0 : static_cast<std::size_t>(rule.keep);
  const std::size_t last =
      rule.mode == 1 ? std::min<std::size_t>(1, candidates.size()) : candidates.size();
  for (std::size_t i = keep; i < last; ++i) {
    const std::string path = folder + candidates[i].name;
    DeleteArchiveWithVolumes(files, path);
    deleted.push_back(path);
  }
  return deleted;
}

} // namespace corvane::shell
