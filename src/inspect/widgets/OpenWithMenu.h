#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QToolButton>

namespace wf {

/// The "Open with" value of a file's overview: the default application's icon (16 px) and
/// name, or "No default app", then the chevron. The default is the desktop's MIME default for
/// the type of the file's extension ("application/octet-stream" counts as none), and Wrenfold
/// itself counts as none. GUI thread.
// TODO(stand-in): the list of applications (OpenWithService::apps()) and choosing another
// default for the extension's type (setDefaultApp()); until the Open With service exists the
// menu offers nothing and the label is disabled.
class OpenWithMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit OpenWithMenu(const QUrl &url, QWidget *parent = nullptr);

    /// The label's text.
    QString label() const { return text(); }
    /// The MIME type of the file's extension, or none ("application/octet-stream" too).
    static std::optional<QString> extensionType(const QString &fileName);

private:
    void showDefault(const std::optional<QString> &name, const QString &icon);

    QUrl m_url;
};

} // namespace wf
