#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

/// The title block at the top of a settings page: the title (22 px semibold, read as a
/// heading) and the subtitle below it in the secondary colour, with 12 px below. GUI thread.
class SettingsPageHeader : public QWidget
{
    Q_OBJECT
public:
    SettingsPageHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    /// Changes the subtitle, for a page whose subtitle shows a state (a pressed search).
    void setSubtitle(const QString &subtitle);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace wf
