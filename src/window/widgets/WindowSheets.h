#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <array>
#include <functional>

class QDialog;
class QWidget;

namespace wf {

class AppState;

/// The sheets of one browser window. Each request of the window state opens its sheet over the
/// window; the shared rules requests open theirs only in the window that holds the request's
/// pane. A request replaced by another replaces its sheet; a request cleared closes it. Every
/// dismissal of a sheet (Escape, its Close button, the window manager's close) writes none, or
/// false, back: for the rules pass that declines the pass, for the rule editor it clears the
/// shared request. GUI thread only.
class WindowSheets : public QObject
{
    Q_OBJECT
public:
    /// In the order the sheets are attached, the workspace ones innermost.
    enum class Kind { workspaceEditor, workspaceManager, server, batchRename, organize, rulePass, ruleEditor };
    static constexpr int kindCount = 7;

    /// The sheets of `app`'s window, opened over `host`.
    WindowSheets(AppState *app, QWidget *host);
    ~WindowSheets() override;

    /// The sheet of that kind open now, if any.
    QDialog *sheet(Kind kind) const;

private:
    struct Open {
        QPointer<QDialog> dialog;
        QString key;
        QPointer<QWidget> returnTo; ///< the control that had the focus when it opened
    };
    void watchPaneSlots();
    void sync();
    /// Shows the sheet for the request `key` (none when empty), made by `make`.
    void present(Kind kind, const QString &key, const std::function<QDialog *()> &make);
    void close(Open &open);
    void dismissed(Kind kind);

    QPointer<AppState> m_app;
    QWidget *m_host;
    std::array<Open, kindCount> m_open;
    QList<QMetaObject::Connection> m_slotWatches;
};

} // namespace wf
