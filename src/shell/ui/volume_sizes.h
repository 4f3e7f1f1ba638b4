#pragma once

// The volume sizes a split backup offers, by name, in the order of the "Volumes" setting.
// The Options tab, the Options dialog and the wizard's file name page list the same
// names: the language's, from the wizard's list in [Form1], so that one spelling is
// translated once and shown alike everywhere.

#include <QStringList>

namespace corvane::shell {
class LanguageFiles;
}

namespace corvane::shell::ui {

// How many sizes there are.
inline constexpr int kVolumeSizeCount = 5;

// The names in the language in force; a name the language lacks keeps its English one.
QStringList VolumeSizeNames(const LanguageFiles& languages);

} // namespace corvane::shell::ui
