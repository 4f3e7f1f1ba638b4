#pragma once

// Input for the windows' tests, sent as the toolkit sends it: typed characters, a field
// left for the next one, mouse clicks on a view.

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QString>

namespace corvane::shell::ui {

// Types the text into a field one character at a time; the field's validator decides
// what it takes.
inline void Type(QLineEdit& field, const QString& text) {
  for (const QChar character : text) {
    // Letters and digits have the key codes of their upper-case characters.
    const int key = character.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(&field, &release);
  }
}

// Empties a field, then types into it.
inline void Retype(QLineEdit& field, const QString& text) {
  field.clear();
  Type(field, text);
}

// The focus leaves the control for another one of the same window.
inline void Leave(QWidget& control) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&control, &out);
}

// A left click at a point of a view's viewport: press, then release.
inline void Click(QAbstractItemView& view, QPoint at) {
  QWidget& viewport = *view.viewport();
  const QPointF global = viewport.mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&viewport, &release);
}

} // namespace corvane::shell::ui
