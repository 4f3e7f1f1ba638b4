#pragma once

// What the wizard's backup and restore pages share: text conversions, the Windows path
// rules of their fields, and the scope in which a wizard job lends the
// wizard's controls to the engine and the adapters. For the wizard's own files only.

#include <string>
#include <vector>

#include <QLabel>
#include <QString>

#include "archive/progress.h"
#include "clients/adapter.h"
#include "shell/program_context.h"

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
