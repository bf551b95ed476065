#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace wf {

/// A pane's failed load: a warning symbol, "Couldn't open this folder", the error text
/// unchanged, then Connect… (only when given an action) and Try Again. The children are
/// named "title", "message", "connectButton" and "retryButton". GUI thread only.
class ErrorView : public QWidget
{
    Q_OBJECT
public:
    ErrorView(const QString &message, std::function<void()> connect, std::function<void()> retry,
              QWidget *parent = nullptr);

    QString message() const;
    /// Shows a new error text in place, as when Try Again failed again.
    void setMessage(const QString &message);
    /// Connect…; none without a connect action.
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_message = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace wf
