#pragma once

// Numbers, sizes and dates in the format of the language in force, not of the host: a
// German window says "2,84 KiB" and "18.12.2026" whatever the desktop's own locale is.

#include <cstdint>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvane::shell {
class LanguageFiles;
}

namespace corvane::shell::ui {

// The locale the language file names, or the host's when it names none.
QLocale LanguageLocale(const LanguageFiles& languages);

// A size in bytes as the locale writes it, in binary units ("2,84 KiB").
QString FormatBytes(const QLocale& locale, std::uint64_t bytes);

// A date and time in the locale's short form with the year in full ("18.12.2026 14:05").
QString FormatDateTime(const QLocale& locale, const QDateTime& when);

// The locale's short date form with the year in full ("dd.MM.yyyy"), for date fields.
QString ShortDateFormat(const QLocale& locale);

} // namespace corvane::shell::ui
