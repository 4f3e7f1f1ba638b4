#pragma once

// Acts on the modal dialogs that the code under test opens, from inside their own event
// loops: each step waits until the active modal widget is of its kind and its condition
// holds, then acts on it. The driver looks at every pass of the event loop, so a step
// also runs inside the archive engine's processing of pending events during a job. A
// step that never becomes ready fails the test and closes the dialog, so that a test
// never hangs on a modal dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace corvane::shell::ui {

class ModalDriver {
public:
  ModalDriver() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
    clock_.start();
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;
  ~ModalDriver() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " step(s) never ran, the first: "
                                << (steps_.empty() ? "" : steps_.front().name);
  }

  // Runs act once the active modal widget is a Dialog for which ready holds.
  template <class Dialog>
  ModalDriver& When(std::string name, std::function<bool(Dialog&)> ready,
                    std::function<void(Dialog&)> act) {
    steps_.push_back({std::move(name), [ready, act](QWidget& widget) {
                        auto* dialog = qobject_cast<Dialog*>(&widget);
                        if (dialog == nullptr || !ready(*dialog)) return false;
                        act(*dialog);
                        return true;
                      }});
    return *this;
  }
  template <class Dialog> ModalDriver& When(std::string name, std::function<void(Dialog&)> act) {
    return When<Dialog>(
        std::move(name), [](Dialog&) { return true; }, std::move(act));
  }

private:
  struct Step {
    std::string name;
    std::function<bool(QWidget&)> tryRun;
  };

  void Poll() {
    if (steps_.empty()) {
      timer_.stop();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && steps_.front().tryRun(*modal)) {
      steps_.pop_front();
      return;
    }
    if (clock_.elapsed() > kPatienceMs) {
      ADD_FAILURE() << "step never became ready: " << steps_.front().name;
      steps_.clear();
      timer_.stop();
      if (modal != nullptr) modal->close();
    }
  }

  static constexpr qint64 kPatienceMs = 10000;
  std::deque<Step> steps_;
  QTimer timer_;
  QElapsedTimer clock_;
};

} // namespace corvane::shell::ui
