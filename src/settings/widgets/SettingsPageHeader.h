#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

// TODO(stand-in): final look (theme fonts and colours).
/// The title block at the top of a settings page: a title and a subtitle below it.
/// GUI thread.
class SettingsPageHeader : public QWidget
{
    Q_OBJECT
public:
    SettingsPageHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace wf
