#include "shell/ui/caption_applier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace corvane::shell::ui {
namespace {

// Where a control's size before any language touched it is kept.
constexpr const char* kDesignPointSize = "corvaneDesignPointSize";

QString ToQString(const std::string& text) {
  return QString::fromStdString(text);
}

void ApplyFontRule(QWidget& control, const CaptionSource& captions) {
  QFont font = control.font();
  QVariant design = control.property(kDesignPointSize);
  if (!design.isValid()) {
    design = font.pointSize();
    control.setProperty(kDesignPointSize, design);
  }
  const int designSize = design.toInt();
  if (designSize <= 0) {
    return; // a font sized in pixels keeps its size
  }
  const int size = captions.FontSize(designSize);
  if (font.pointSize() != size) {
    font.setPointSize(size);
    control.setFont(font);
  }
}

// A tab page is the widget a tab widget shows; its caption is the tab's text.
QTabWidget* TabOf(QWidget& page) {
  QWidget* stack = page.parentWidget();
  if (stack == nullptr || qobject_cast<QStackedWidget*>(stack) == nullptr) {
    return nullptr;
  }
  return qobject_cast<QTabWidget*>(stack->parentWidget());
}

void ApplyToControl(QWidget& control, const QString& caption, const CaptionSource& captions) {
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(caption);
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(caption);
  } else if (QTabWidget* tabs = TabOf(control)) {
    tabs->setTabText(tabs->indexOf(&control), caption);
  } else {
    return; // fields, lists and trees carry no caption
  }
  ApplyFontRule(control, captions);
}

} // namespace

void ApplyCaptions(QWidget& window, const CaptionSource& captions) {
  const std::string section = window.objectName().toStdString();
  if (section.empty()) {
    return;
  }
  if (std::optional<std::string> title = captions.Caption(section, section)) {
    window.setWindowTitle(ToQString(*title));
  }
  const QList<QWidget*> controls = window.findChildren<QWidget*>();
  for (QWidget* control : controls) {
    // A control belongs to the window it sits in: a dialog made as the child of another
    // window takes the captions of its own section.
    if (control->window() != &window || control->objectName().isEmpty()) {
      continue;
    }
    if (std::optional<std::string> caption =
            captions.Caption(section, control->objectName().toStdString())) {
      ApplyToControl(*control, ToQString(*caption), captions);
    }
  }
}

QString WithoutMnemonic(const QString& caption) {
  QString plain;
  plain.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

void ApplyCaptionsToAllWindows(const CaptionSource& captions) {
  const QWidgetList widgets = QApplication::allWidgets();
  for (QWidget* widget : widgets) {
    if (widget->isWindow()) {
      ApplyCaptions(*widget, captions);
    }
  }
}

} // namespace corvane::shell::ui
