#pragma once

#include "platform/MimeApplications.h"

#include <QtCore/QUrl>
#include <QtWidgets/QToolButton>

#include <optional>

class QMenu;

namespace wf {

/// The "Open with" value of a file's overview: the default application's icon (16 px) and
/// name, or "No default app", then the chevron; clicked, the applications that open the file
/// under "Open all .ext files with", the default checked. Choosing another makes it the
/// default for every file of the extension's type, and the label then shows what the desktop
/// now uses. The default is the desktop's MIME default for the type of the file's extension
/// ("application/octet-stream" counts as none), and Wrenfold itself counts as none. Disabled
/// while it has a default and no other application to offer. Its face is a capsule of the text
/// colour at 8 %: 9 px at the sides, 4 above and below, its pieces 5 apart. GUI thread.
class OpenWithMenu : public QToolButton
{
    Q_OBJECT
public:
    using App = platform::DesktopApplication;

    explicit OpenWithMenu(const QUrl &url, QWidget *parent = nullptr);

    /// The label's text.
    QString label() const { return text(); }
    /// The applications offered, once read (the default first).
    const QList<App> &apps() const { return m_apps; }
    /// The application that opens the file now, once read.
    const std::optional<App> &current() const { return m_current; }
    /// The list under the button (tests open it by keyboard or read its actions).
    QMenu *list() const { return m_list; }
    /// Makes `app` the default of the extension's type; nothing when it already is. A failed
    /// change is shown by the service, and the label keeps what it showed.
    void choose(const App &app);

    /// The MIME type of the file's extension, or none ("application/octet-stream" too).
    static std::optional<QString> extensionType(const QString &fileName);

    QSize sizeHint() const override;
    /// Room for the icon, a few characters and the chevron: a long name is elided to the
    /// row's width, never widening the row past its panel.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The applications and the default have been read (again).
    void appsRead();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void read();
    void showApps(const std::optional<App> &current, const QList<App> &apps);
    void rebuildList();

    QUrl m_url;
    std::optional<QString> m_type;
    std::optional<App> m_current;
    QList<App> m_apps;
    QMenu *m_list;
};

} // namespace wf
