#pragma once

// The language files: one INI file per language in the program folder, named after the
// language ("English.lng" holds the language "English"). They give every text the user
// reads: the messages, by key, and the captions of the windows' controls.
//
// One LanguageFiles object per process serves the main window, the job dialogs and the
// archive engine alike (the engine holds it as its MessageSource), so a change of language
// reaches every one of them at once. The language setting itself belongs to the settings
// store; this object takes the stored name and answers the name in force.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/message_source.h"
#include "platform/file_info.h"
#include "platform/ini_file.h"
#include "platform/result.h"
#include "shell/caption_source.h"

namespace corvane::platform {
class Prompts;
}

namespace corvane::shell {

class LanguageFiles final : public archive::MessageSource {
public:
  // programFolder is where the shipped language files lie (ProgramFiles::DataFolder of the
  // running program); userFolder, when given, holds the user's own (UserDataFolder), which
  // are listed beside the shipped ones and stand in for a shipped file of the same name.
  // Warnings about a missing or unreadable file are shown through prompts when one is
  // given; it must outlive this object.
  explicit LanguageFiles(std::filesystem::path programFolder, platform::Prompts* prompts = nullptr,
                         std::filesystem::path userFolder = {});

  // The choice at start, from the stored language name: its file when it exists;
  // otherwise "English", writing the built-in English text as "English.lng" first when the
  // folder has no such file either. The language is in force afterwards even when that
  // write fails; the failure is returned, and the file then reads as unreadable.
  platform::Status ChooseAtStart(std::string_view language);

  // A language chosen from the language list; its file is not created when missing.
  void ChangeLanguage(std::string_view language);

  // Forgets the file, so that lookups ask for one again, until a language is chosen.
  void Reset();

  // The language in force and its file; both empty before a language is chosen.
  const std::string& Language() const { return language_; }
  const std::filesystem::path& File() const { return file_; }

  // The display names of all language files, the shipped ones in listing order and then
  // the user's own; a file that names no language lists as "ERROR".
  std::vector<std::string> LanguageList() const;

  // The language files themselves, in that order: the shipped ones, and the user's own,
  // one of which with a shipped file's name stands in its place.
  std::vector<std::filesystem::path> LanguageFilePaths() const;

  // The captions of the file in force, read now. Nothing when no language is chosen (the
  // caller then applies no captions, after an error message); an unreadable file gives a
  // warning and "ERROR" for every caption.
  std::optional<CaptionSource> Captions() const;

  // The text of a message key as the file holds it now: a file edited while the program
  // runs answers with its new texts. "ERROR" for a key the file lacks. The first lookup
  // after a choice warns once when the file cannot be read. A value that still holds a
  // double quote once its enclosing quotes are gone is a series of lines (see
  // SplitMessageLines).
  std::string Text(std::string_view key) const override;

  // The text of a key in the language in force, in every language file, shipped or the
  // user's own (each file read now), and in the built-in English; keys a file lacks are
  // left out.
  std::vector<std::string> TextsInEveryLanguage(std::string_view key) const override;

  // The locale whose numbers and dates go with the language in force, as a name such as
  // "de_DE": the file's [Language] "Locale" when it gives one, else the shipped language's
  // own; empty for a language that names none.
  std::string LocaleName() const;

private:
  // The language files of a folder in listing order; none for an empty or missing folder.
  static std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder);
  // The host path of a language file looked up the way Windows looks names up: the exact
  // name when it exists, otherwise the first file equal without regard to case; the user's
  // folder before the program's; nothing when neither has one.
  std::optional<std::filesystem::path> FindFile(std::string_view fileName) const;
  // The file of a language: the existing one, or the name as the language spells it.
  std::filesystem::path FileOf(std::string_view language) const;
  void Use(std::string language, std::filesystem::path file);
  void Warn(std::string text, bool error) const;
  // False, after a warning, when the file in force cannot be read.
  bool CheckReadable() const;
  // A message as the file in force holds it now.
  std::string ReadMessage(std::string_view key) const;
  // A value of the file in force as it holds it now; fallback when it is not there.
  std::string ReadValue(std::string_view section, std::string_view key,
                        std::string_view fallback) const;

  // The file in force as last read, and what its listing said then. The archive engine
  // asks for a text for every file it archives, and parsing the file each time would
  // cost more than archiving a small file; the file is read again once its size, time or
  // identity changes.
  struct LoadedFile {
    platform::FileInfo stamp;
    platform::IniFile file;
  };

  std::filesystem::path programFolder_;
  std::filesystem::path userFolder_;
  platform::Prompts* prompts_;
  std::string language_;
  std::filesystem::path file_;
  // Whether a lookup has checked the file since it was chosen; lookups are const to their
  // callers, and this only keeps the warning to one per choice.
  mutable bool prepared_ = false;
  mutable std::optional<LoadedFile> loaded_;
};

// The entry of a language list that equals language without regard to case; -1 for none.
int IndexOfLanguage(const std::vector<std::string>& list, std::string_view language);

// A message stored as a series of lines, each followed by a double quote, the six
// characters #13#10 and another double quote (the file's enclosing quotes already
// removed): each line comes back ended by CR LF. A text without a double quote is returned
// as it is. Text behind the last quote gives one empty line for each started run of seven
// characters, as a line's quote and its #13#10" take seven.
std::string SplitMessageLines(std::string_view text);

} // namespace corvane::shell
