#include "shell/ui/language_locale.h"

#include "shell/language_files.h"

namespace corvane::shell::ui {

QLocale LanguageLocale(const LanguageFiles& languages) {
  const std::string name = languages.LocaleName();
  if (name.empty()) return QLocale();
  const QLocale locale(QString::fromStdString(name));
  // A name Qt does not know gives the "C" locale, whose plain figures suit nobody; the
  // host's locale is the better guess then.
  return locale.language() == QLocale::C ? QLocale() : locale;
}

QString FormatBytes(const QLocale& locale, std::uint64_t bytes) {
  return locale.formattedDataSize(static_cast<qint64>(bytes), 2, QLocale::DataSizeIecFormat);
}

namespace {

// The short form's two-digit year ("18.12.26") reads as a day of the month in a list
// of backups; the year is written out in full.
QString WithFullYear(QString format) {
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), "yyyy");
  return format;
}

} // namespace

QString FormatDateTime(const QLocale& locale, const QDateTime& when) {
  return locale.toString(when, WithFullYear(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QString ShortDateFormat(const QLocale& locale) {
  return WithFullYear(locale.dateFormat(QLocale::ShortFormat));
}

} // namespace corvane::shell::ui
