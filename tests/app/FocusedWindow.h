#pragma once

#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace wf::test {

/// An active window with one widget in it, focused.
class FocusedWindow
{
public:
    explicit FocusedWindow(QWidget *content)
    {
        auto *layout = new QVBoxLayout(&m_window);
        layout->addWidget(content);
        m_window.show();
        m_window.activateWindow();
        m_active = QTest::qWaitForWindowActive(&m_window);
        content->setFocus();
        m_focused = waitUntil([&] { return QApplication::focusWidget() == content; });
    }
    bool ready() const { return m_active && m_focused; }

private:
    QWidget m_window;
    bool m_active = false;
    bool m_focused = false;
};

} // namespace wf::test
