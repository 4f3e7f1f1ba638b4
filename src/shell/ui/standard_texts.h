#pragma once

// Qt's own texts in the language in force: the standard buttons of message boxes (Yes,
// No, OK, Cancel), the file dialogs' captions, buttons and columns, and the edit fields'
// context menu. Without it a German window asks its questions with English buttons. The
// texts are message keys of the language files, read when Qt asks for them, so that a
// language chosen later shows at the next dialog. A key the file lacks leaves Qt's own
// English text.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <QMutex>
#include <QTranslator>

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class StandardTexts : public QTranslator {
  Q_OBJECT
public:
  // The text of a message key in the language in force; empty when it has none.
  using TextSource = std::function<std::string(std::string_view key)>;

  explicit StandardTexts(TextSource texts, QObject* parent = nullptr);

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText,
                    const char* disambiguation = nullptr, int n = -1) const override;

private:
  QString Lookup(std::size_t index) const;

  TextSource texts_;
  // Lookups run in the window's thread only; Qt asks for the file types in a worker
  // thread too, which gets them from here.
  mutable bool busy_ = false;
  mutable QMutex mutex_;
  mutable std::map<std::size_t, QString> workerTexts_;
};

// Gives the application Qt's texts in the language the context has in force, in place of
// those of an earlier context. The context must outlive the application's use of them.
void InstallStandardTexts(ProgramContext& context);

} // namespace corvane::shell::ui
