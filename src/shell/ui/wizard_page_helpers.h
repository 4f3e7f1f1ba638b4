#pragma once

// What the wizard's backup and restore pages share: text conversions, the Windows path
// rules of their fields, and the scope in which a wizard job lends the
// wizard's controls to the engine and the adapters. For the wizard's own files only.

#include <string>
#include <vector>

#include <string_view>

#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include "archive/progress.h"
#include "clients/adapter.h"
#include "shell/program_context.h"
#include "shell/shell_messages.h"
#include "shell/ui/check_list.h"

namespace corvane::shell::ui::wizard {

inline QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
  return text.toStdString();
}

// The folder part of a Windows path, up to and including its last backslash.
inline std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the last name of a Windows path has an extension.
inline bool HasExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\:");
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

inline std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// One line of a ready page's summary: the message key of its caption, and its value.
struct SummaryLine {
  std::string_view captionKey;
  QString value;
};

// The summary as lines of "caption value"; a value that is empty shows as a dash, so that
// a line never ends in nothing.
inline QString SummaryText(const ProgramContext& context, const std::vector<SummaryLine>& lines) {
  QStringList text;
  for (const SummaryLine& line : lines)
    text << QString::fromStdString(context.Text(line.captionKey)) + ' ' +
                (line.value.isEmpty() ? QStringLiteral("–") : line.value);
  return text.join('\n');
}

// The captions of a check list's ticked entries, in list order, joined by commas.
inline QString TickedCaptions(const QListWidget& list) {
  QStringList ticked;
  for (int i = 0; i < list.count(); ++i)
    if (IsTicked(*list.item(i))) ticked << list.item(i)->text();
  return ticked.join(QStringLiteral(", "));
}

inline void SetRed(QLabel& label, bool red) {
  label.setStyleSheet(red ? "color: red;" : "");
}

// While a wizard job runs, the archive engine shows its progress on the wizard's pages and
// the adapters read the location page; afterwards both go back to what other jobs see.
class WizardJobScope {
public:
  WizardJobScope(ProgramContext& context, archive::ArchiveProgress& progress,
                 clients::WizardControls& controls)
      : context_(context) {
    context_.WizardControls().Use(&controls);
    context_.Session().SetProgress(&progress);
  }
  ~WizardJobScope() {
    context_.Session().SetProgress(nullptr);
    context_.WizardControls().Use(nullptr);
  }
  WizardJobScope(const WizardJobScope&) = delete;
  WizardJobScope& operator=(const WizardJobScope&) = delete;

private:
  ProgramContext& context_;
};

} // namespace corvane::shell::ui::wizard
