#pragma once
// Window tests: linking this gives the test program one QApplication (offscreen
// unless the environment chooses another platform), made before the first test
// and ended after the last, and a way to answer the modal windows a test opens.

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>

namespace kvorix::testkit {

// Runs the action on the next modal window shown (polled every 10 ms) whose
// class or object name matches, or on any modal window when the name is empty.
void whenModal(std::function<void(QWidget *)> action, const QString &name = {});

// Presses the push button or tool button of that object name (or whose text is
// that text) inside the window; false when there is none.
bool pressButton(QWidget *window, const QString &nameOrText);

} // namespace kvorix::testkit
