#include "shell/language_files.h"

#include <algorithm>
#include <utility>

#include "platform/directory_listing.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/builtin_english.h"

namespace corvane::shell {
namespace {

constexpr std::string_view kExtension = ".lng";
constexpr std::string_view kEnglish = "English";
// Callers such as ProgramContext::TextOrEnglish compare a text with this literal to detect a
// missing key, so a new wording here must be made there too.
constexpr std::string_view kError = "ERROR";

// The texts of these warnings are fixed: they come before any language file can be read.
constexpr std::string_view kNoCaptionFile = "ERROR!!!\r\nFile not preset!";
constexpr std::string_view kNoMessageFile = "ERROR!!!\r\nSpecified language file not present!";
constexpr std::string_view kUnreadableFile =
    "WARNING!!!\r\n Language File Not Found! Its now creating a new!";

// The characters that follow a line's closing quote in a stored series of lines: #13#10
// and the quote that opens the next line.
constexpr std::size_t kLineSeparatorLength = 7;

} // namespace

LanguageFiles::LanguageFiles(std::filesystem::path programFolder, platform::Prompts* prompts,
                             std::filesystem::path userFolder)
    : programFolder_(std::move(programFolder)), userFolder_(std::move(userFolder)),
      prompts_(prompts) {}

std::vector<std::filesystem::path> LanguageFiles::FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (folder.empty()) return files;
  const auto entries = platform::ListHostFolder(folder, folder.parent_path(), "*.lng");
  if (!entries) return files;
  for (const platform::FileInfo& entry : *entries) {
    if (!entry.IsFolder()) files.push_back(folder / entry.name);
  }
  return files;
}

std::optional<std::filesystem::path> LanguageFiles::FindFile(std::string_view fileName) const {
  // The user's own folder first: a file of theirs stands in for the shipped file of the
  // same name, which an installed program cannot change.
  for (const std::filesystem::path* folder : {&userFolder_, &programFolder_}) {
    const std::vector<std::filesystem::path> files = FilesIn(*folder);
    const std::filesystem::path* caseMatch = nullptr;
    for (const std::filesystem::path& file : files) {
      const std::string name = file.filename().string();
      if (name == fileName) return file;
      if (caseMatch == nullptr && platform::EqualsNoCase(name, fileName)) caseMatch = &file;
    }
    if (caseMatch != nullptr) return *caseMatch;
  }
  return std::nullopt;
}

std::filesystem::path LanguageFiles::FileOf(std::string_view language) const {
  std::string fileName = std::string(language) + std::string(kExtension);
  return FindFile(fileName).value_or(programFolder_ / fileName);
}

void LanguageFiles::Use(std::string language, std::filesystem::path file) {
  language_ = std::move(language);
  file_ = std::move(file);
  prepared_ = false;
  // ReadMessage compares stamps, not paths, so the old file's texts must be dropped here when the
  // path changes.
  loaded_.reset();
}

platform::Status LanguageFiles::ChooseAtStart(std::string_view language) {
  const std::string fileName = std::string(language) + std::string(kExtension);
  if (std::optional<std::filesystem::path> file = FindFile(fileName)) {
    Use(std::string(language), std::move(*file));
    return platform::Status::Ok();
  }
  const std::string englishName = std::string(kEnglish) + std::string(kExtension);
  if (std::optional<std::filesystem::path> english = FindFile(englishName)) {
    Use(std::string(kEnglish), std::move(*english));
    return platform::Status::Ok();
  }
  // This comes before the write because the write takes its path from file_.
  Use(std::string(kEnglish), programFolder_ / englishName);
  return platform::WriteFileAtomic(file_, BuiltInEnglishText());
}

void LanguageFiles::ChangeLanguage(std::string_view language) {
  Reset();
  Use(std::string(language), FileOf(language));
}

void LanguageFiles::Reset() {
  Use({}, {});
}

std::vector<std::string> LanguageFiles::LanguageList() const {
  std::vector<std::string> languages;
  for (const std::filesystem::path& path : LanguageFilePaths()) {
    const platform::IniFile file(path);
    languages.push_back(file.ReadString("Language", "Language", kError));
  }
  return languages;
}

std::vector<std::filesystem::path> LanguageFiles::LanguageFilePaths() const {
  // The shipped files in their listing order, then the user's own; one of theirs with the
  // name of a shipped file takes that file's place, as FindFile takes it.
  std::vector<std::filesystem::path> files = FilesIn(programFolder_);
  for (std::filesystem::path& own : FilesIn(userFolder_)) {
    const auto shipped = std::find_if(files.begin(), files.end(), [&](const auto& file) {
      return platform::EqualsNoCase(file.filename().string(), own.filename().string());
    });
    if (shipped != files.end())
      *shipped = std::move(own);
    else
      files.push_back(std::move(own));
  }
  return files;
}

std::vector<std::string> LanguageFiles::TextsInEveryLanguage(std::string_view key) const {
  std::vector<std::string> texts;
  if (!file_.empty()) {
    if (std::string text = Text(key); text != kError) texts.push_back(std::move(text));
  }
  for (const std::filesystem::path& path : LanguageFilePaths()) {
    std::string text =
        SplitMessageLines(platform::IniFile(path).ReadString("Messages", key, kError));
    if (text != kError) texts.push_back(std::move(text));
  }
  // The built-in English too: a backup made where no language file lay beside the program
  // holds its captions, and the user may since have edited or removed the English file.
  if (std::string text = BuiltInEnglishMessage(key); text != kError)
    texts.push_back(std::move(text));
  return texts;
}

void LanguageFiles::Warn(std::string text, bool error) const {
  if (prompts_ == nullptr) return;
  platform::MessageRequest request;
  request.text = std::move(text);
  request.caption = "Corvane";
  request.buttons = platform::MessageButtons::kOk;
  request.icon = error ? platform::MessageIcon::kError : platform::MessageIcon::kWarning;
  prompts_->ShowMessage(request);
}

bool LanguageFiles::CheckReadable() const {
  if (platform::ReadFileBytes(file_)) return true;
  Warn(std::string(kUnreadableFile), false);
  return false;
}

std::optional<CaptionSource> LanguageFiles::Captions() const {
  if (file_.empty()) {
    Warn(std::string(kNoCaptionFile), true);
    return std::nullopt;
  }
  if (!CheckReadable()) return CaptionSource::Unreadable();
  const platform::IniFile file(file_);
  // The bytes could be read just now, but loading may still fail; the captions are then unreadable
  // without a warning.
  if (!file.LoadStatus()) return CaptionSource::Unreadable();
  return CaptionSource::FromFile(file);
}

std::string LanguageFiles::Text(std::string_view key) const {
  if (!prepared_) {
    if (file_.empty()) {
      // prepared_ stays false on this path, so each lookup without a chosen language warns again.
      Warn(std::string(kNoMessageFile), true);
      return std::string(kError);
    }
    CheckReadable();
    // Set even when the check failed, which keeps an unreadable file from warning at every lookup.
    prepared_ = true;
  }
  return SplitMessageLines(ReadMessage(key));
}

std::string LanguageFiles::ReadMessage(std::string_view key) const {
  return ReadValue("Messages", key, kError);
}

std::string LanguageFiles::LocaleName() const {
  std::string named = file_.empty() ? std::string() : ReadValue("Language", "Locale", "");
  if (!named.empty()) return named;
  // Files written before the key existed name no locale; the shipped languages are known
  // by their names.
  if (platform::EqualsNoCase(language_, "Deutsch")) return "de_DE";
  if (platform::EqualsNoCase(language_, "English")) return "en_US";
  return {};
}

std::string LanguageFiles::ReadValue(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  const platform::Result<platform::FileInfo> stamp =
      platform::ReadHostFileInfo(file_, file_.filename().string());
  if (!stamp) {
    loaded_.reset();
    return std::string(fallback);
  }
  const auto sameStamp = [&](const platform::FileInfo& earlier) {
    return earlier.size == stamp->size && earlier.lastWriteTime == stamp->lastWriteTime &&
           earlier.identity == stamp->identity;
  };
  if (!loaded_ || !sameStamp(loaded_->stamp)) {
    loaded_.reset();
    loaded_.emplace(LoadedFile{*stamp, platform::IniFile(file_)});
  }
  return loaded_->file.ReadString(section, key, fallback);
}

int IndexOfLanguage(const std::vector<std::string>& list, std::string_view language) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (platform::EqualsNoCase(list[i], language)) return static_cast<int>(i);
  }
  return -1;
}

// Each pass takes one line and its separator. In One"#13#10"Two"#13#10" the first quote is at 3,
// so "One" and CR LF are appended and 3 + 1 + 7 = 11 characters erased; the second pass does the
// same for "Two" and leaves nothing.
std::string SplitMessageLines(std::string_view text) {
  // Without this early return, a plain text such as "Done" would reach the loop, find no quote and
  // come back as a bare line break.
  if (text.find('"') == std::string_view::npos) return std::string(text);
  // Positions count characters, not bytes, so that no cut falls inside a character.
  std::u32string rest = platform::DecodeUtf8(text);
  std::u32string lines;
  while (!rest.empty()) {
    const std::size_t quote = rest.find(U'"');
    // With no quote left, nothing of the rest is copied, but 7 characters are still consumed, so
    // the loop ends: 10 leftover characters shrink to 3, then 0, and give two empty lines.
    const std::size_t lineLength = quote == std::u32string::npos ? 0 : quote;
    lines.append(rest, 0, lineLength);
    lines += U"\r\n";
    const std::size_t consumed =
        (quote == std::u32string::npos ? 0 : quote + 1) + kLineSeparatorLength;
    rest.erase(0, consumed);
  }
  return platform::EncodeUtf8(lines);
}

} // namespace corvane::shell
