#include "layout_walk.h"

#include <map>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "shell/ui/backup_list.h"
#include "shell/ui/drive_tree.h"

namespace corvane::shell::ui {
namespace {

// Where a control sits: the object names from the window down, with its kind.
std::string PathOf(const QWidget& control, const QWidget& window) {
  std::string path = control.metaObject()->className();
  if (!control.objectName().isEmpty()) path += " " + control.objectName().toStdString();
  for (const QWidget* parent = control.parentWidget(); parent != nullptr && parent != &window;
       parent = parent->parentWidget()) {
    if (!parent->objectName().isEmpty() && !parent->objectName().startsWith("qt_"))
      path = parent->objectName().toStdString() + "/" + path;
  }
  return path;
}

std::string SizeText(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The parts that composite controls are made of (a list's scroll bars and cells, a spin
// box's field, a tab bar's arrows) are sized by their control, which is checked itself.
bool IsPartOfAControl(const QWidget& widget, const QWidget& window) {
  if (qobject_cast<const QScrollBar*>(&widget) != nullptr) return true;
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
       parent = parent->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr ||
        qobject_cast<const QComboBox*>(parent) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(parent) != nullptr ||
        qobject_cast<const QTabBar*>(parent) != nullptr) {
      return true;
    }
  }
  return false;
}

void CheckControl(const QWidget& control, const QWidget& window, std::vector<LayoutFault>& faults) {
  const auto fault = [&](const std::string& what) {
    faults.push_back({PathOf(control, window), what});
  };
  const QSize size = control.size();
  const QSize least = control.minimumSizeHint();
  if (least.isValid() && (size.width() < least.width() || size.height() < least.height()))
    fault("is " + SizeText(size) + ", smaller than its minimum " + SizeText(least));

  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->text().isEmpty()) return;
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(size.width());
      if (needed > size.height())
        fault("wrapped text needs " + std::to_string(needed) + " pixels of height, has " +
              std::to_string(size.height()));
    } else if (label->sizeHint().width() > size.width()) {
      fault("text needs " + std::to_string(label->sizeHint().width()) + " pixels, has " +
            std::to_string(size.width()) + ": \"" + label->text().toStdString() + "\"");
    }
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    if (button->text().isEmpty()) return;
    if (button->sizeHint().width() > size.width())
      fault("caption needs " + std::to_string(button->sizeHint().width()) + " pixels, has " +
            std::to_string(size.width()) + ": \"" + button->text().toStdString() + "\"");
  } else if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
    if (combo->sizeHint().width() > size.width())
      fault("choices need " + std::to_string(combo->sizeHint().width()) + " pixels, has " +
            std::to_string(size.width()));
  } else if (const auto* list = qobject_cast<const QAbstractItemView*>(&control);
             list != nullptr &&
             (qobject_cast<const QTreeWidget*>(list) != nullptr ||
              qobject_cast<const QTableWidget*>(list) != nullptr) &&
             !qobject_cast<const DriveTree*>(list)) {
    // The client trees are short lists of names, each shown whole; the archive lists fit
    // their columns to their width and shorten a long name, whole in its tooltip. Neither
    // scrolls sideways. Only the drive tree, which grows with the depth of the disk's
    // folders, scrolls sideways as every file dialog does.
    const QScrollBar& sideways = *list->horizontalScrollBar();
    if (sideways.isVisible() && sideways.maximum() > 0)
      fault("its rows are " + std::to_string(sideways.maximum()) + " pixels wider than the list");
  } else if (const auto* tabs = qobject_cast<const QTabBar*>(&control)) {
    // A tab bar short of room elides its texts or scrolls: it needs its tabs' whole width.
    if (tabs->sizeHint().width() > size.width())
      fault("tabs need " + std::to_string(tabs->sizeHint().width()) + " pixels, have " +
            std::to_string(size.width()));
  }
}

} // namespace

std::vector<LayoutFault> LayoutFaults(const QWidget& window) {
  std::vector<LayoutFault> faults;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisibleTo(&window)) continue;
    if (IsPartOfAControl(*widget, window)) continue;
    CheckControl(*widget, window, faults);
  }
  return faults;
}

namespace {

// The letter a caption marks with "&", lower case; none when it marks none.
QChar MnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1].toLower();
    ++i;
  }
  return {};
}

} // namespace

std::vector<LayoutFault> MnemonicFaults(const QWidget& window) {
  std::vector<LayoutFault> faults;
  std::map<QChar, std::string> owners;
  const auto claim = [&](const QWidget& control, const QString& caption) {
    const QChar letter = MnemonicOf(caption);
    if (letter.isNull()) return;
    const std::string path = PathOf(control, window);
    const auto [owner, fresh] = owners.emplace(letter, path);
    if (!fresh)
      faults.push_back({path, "shares its mnemonic \"" + QString(letter).toStdString() +
                                  "\" with " + owner->second});
  };
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisibleTo(&window)) continue;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      claim(*button, button->text());
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      if (MnemonicOf(label->text()).isNull()) continue;
      if (label->buddy() == nullptr) {
        faults.push_back({PathOf(*label, window), "marks a mnemonic but leads to no field"});
      } else {
        claim(*label, label->text());
      }
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
      for (int index = 0; index < tabs->count(); ++index)
        claim(*tabs, tabs->tabText(index));
    }
  }
  return faults;
}

std::string Describe(const std::vector<LayoutFault>& faults) {
  std::string text;
  for (const LayoutFault& fault : faults)
    text += "  " + fault.control + ": " + fault.fault + "\n";
  return text;
}

} // namespace corvane::shell::ui
