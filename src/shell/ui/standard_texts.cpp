#include "shell/ui/standard_texts.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include "shell/program_context.h"

#include <iterator>
#include <string_view>

namespace corvane::shell::ui {
namespace {

struct Entry {
  const char* context;
  const char* source;
  const char* key;
};

// Qt's own texts that a user of our windows meets, by Qt's context and English source, and
// the message key of each. Qt adds the shortcut to a menu entry after the text, so the
// sources are the texts without it.
constexpr Entry kEntries[] = {
    {"QPlatformTheme", "OK", "MessageDialogOk"},
    {"QPlatformTheme", "Cancel", "MessageDialogCancel"},
    {"QPlatformTheme", "&Yes", "MessageDialogYes"},
    {"QPlatformTheme", "&No", "MessageDialogNo"},
    {"QPlatformTheme", "Close", "MessageDialogClose"},
    {"QPlatformTheme", "Open", "MessageDialogOpen"},
    {"QPlatformTheme", "Save", "MessageDialogSave"},
    {"QGnomeTheme", "&OK", "MessageDialogOkKey"},
    {"QGnomeTheme", "&Cancel", "MessageDialogCancelKey"},
    {"QGnomeTheme", "&Close", "MessageDialogCloseKey"},
    {"QGnomeTheme", "&Save", "MessageDialogSaveKey"},
    {"QFileDialog", "&Open", "MessageFileDialogOpen"},
    {"QFileDialog", "&Save", "MessageFileDialogSave"},
    {"QFileDialog", "&Choose", "MessageFileDialogChoose"},
    {"QFileDialog", "Open", "MessageFileDialogOpenTitle"},
    {"QFileDialog", "Save As", "MessageFileDialogSaveAs"},
    {"QFileDialog", "Find Directory", "MessageFileDialogFindFolder"},
    {"QFileDialog", "Look in:", "MessageFileDialogLookIn"},
    {"QFileDialog", "File &name:", "MessageFileDialogFileName"},
    {"QFileDialog", "Files of type:", "MessageFileDialogFileType"},
    {"QFileDialog", "Directory:", "MessageFileDialogFolder"},
    {"QFileDialog", "Back", "MessageFileDialogBack"},
    {"QFileDialog", "Forward", "MessageFileDialogForward"},
    {"QFileDialog", "Parent Directory", "MessageFileDialogParentFolder"},
    {"QFileDialog", "Create New Folder", "MessageFileDialogCreateFolder"},
    {"QFileDialog", "List View", "MessageFileDialogListView"},
    {"QFileDialog", "Detail View", "MessageFileDialogDetailView"},
    {"QFileDialog", "Sidebar", "MessageFileDialogSidebar"},
    {"QFileDialog", "Recent Places", "MessageFileDialogRecentPlaces"},
    {"QFileDialog", "New Folder", "MessageFileDialogNewFolderName"},
    {"QFileDialog", "&New Folder", "MessageFileDialogNewFolder"},
    {"QFileDialog", "&Rename", "MessageFileDialogRename"},
    {"QFileDialog", "&Delete", "MessageFileDialogDelete"},
    {"QFileDialog", "Show &hidden files", "MessageFileDialogShowHidden"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "MessageFileDialogReplace"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "MessageFileDialogConfirmDelete"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "MessageFileDialogDeleteProtected"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "MessageFileDialogFileNotFound"},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "MessageFileDialogFolderNotFound"},
    {"QFileSystemModel", "Name", "MessageFileDialogColumnName"},
    {"QFileSystemModel", "Size", "MessageFileDialogColumnSize"},
    {"QFileSystemModel", "Type", "MessageFileDialogColumnType"},
    {"QFileSystemModel", "Date Modified", "MessageFileDialogColumnModified"},
    {"QAbstractFileIconProvider", "Folder", "MessageFileDialogTypeFolder"},
    {"QAbstractFileIconProvider", "Drive", "MessageFileDialogTypeDrive"},
    {"QAbstractFileIconProvider", "File", "MessageFileDialogTypeFile"},
    {"QAbstractFileIconProvider", "%1 File", "MessageFileDialogTypeFileOf"},
    {"QLineEdit", "&Undo", "MessageEditUndo"},
    {"QLineEdit", "&Redo", "MessageEditRedo"},
    {"QLineEdit", "Cu&t", "MessageEditCut"},
    {"QLineEdit", "&Copy", "MessageEditCopy"},
    {"QLineEdit", "&Paste", "MessageEditPaste"},
    {"QLineEdit", "Delete", "MessageEditDelete"},
    {"QLineEdit", "Select All", "MessageEditSelectAll"},
};

// The contexts whose texts Qt asks for in a worker thread (the file dialog's file types),
// where the language files cannot be read: they are kept up to date from the window's
// thread.
bool AskedInWorkerThread(std::string_view context) {
  return context == "QAbstractFileIconProvider";
}

} // namespace

StandardTexts::StandardTexts(TextSource texts, QObject* parent)
    : QTranslator(parent), texts_(std::move(texts)) {}

QString StandardTexts::Lookup(std::size_t index) const {
  // A warning about an unreadable language file is itself a message box with standard
  // buttons; while a lookup runs, Qt's own texts serve.
  if (busy_) return {};
  busy_ = true;
  const std::string text = texts_(kEntries[index].key);
  busy_ = false;
  return QString::fromStdString(text);
}

QString StandardTexts::translate(const char* context, const char* sourceText,
                                 const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || sourceText == nullptr) return {};
  const bool windowThread = QCoreApplication::instance() != nullptr &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
  const std::string_view asked = context;
  // The file dialog's own texts come before its file types are asked for.
  const bool refreshWorkerTexts =
      windowThread && (asked == "QFileDialog" || asked == "QFileSystemModel");
  QString found;
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    const bool match =
        asked == kEntries[i].context && std::string_view(sourceText) == kEntries[i].source;
    const bool worker = AskedInWorkerThread(kEntries[i].context);
    if (windowThread && (match || (worker && refreshWorkerTexts))) {
      QString text = Lookup(i);
      const QMutexLocker lock(&mutex_);
      if (worker) workerTexts_[i] = text;
      if (match) found = std::move(text);
    } else if (match) {
      const QMutexLocker lock(&mutex_);
      const auto known = workerTexts_.find(i);
      if (known != workerTexts_.end()) found = known->second;
    }
  }
  return found;
}

void InstallStandardTexts(ProgramContext& context) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  for (StandardTexts* earlier :
       application->findChildren<StandardTexts*>(Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(earlier);
    delete earlier;
  }
  auto* texts = new StandardTexts(
      [&context](std::string_view key) {
        // Before a language is chosen there is no file to read, and asking would warn.
        if (context.Languages().File().empty()) return std::string();
        std::string text = context.Text(key);
        // A key the file lacks reads "ERROR": Qt's English is better than that on a button.
        return text == "ERROR" ? std::string() : text;
      },
      application);
  QCoreApplication::installTranslator(texts);
}

} // namespace corvane::shell::ui
