#pragma once

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

/// One row of a settings group, padded 14 px on every side: the optional symbol on a 32 px
/// tile, the title (13 px semibold) with the subtitle under it (12 px, secondary, wrapping and
/// never cut), then the trailing control, which assistive tools read by the row's title and
/// subtitle and which is the buddy of its title (of a hidden copy of the title for a combo box
/// inside a holder); a button with a caption is read by its caption instead, the title and
/// subtitle as its description. A row that is not the first of its group draws a divider above itself, 14 px in.
/// GUI thread.
class SettingsRow : public QWidget
{
    Q_OBJECT
public:
    /// Takes ownership of `trailing`.
    SettingsRow(const QString &title, const std::optional<QString> &subtitle, bool isFirst,
                const std::optional<QString> &symbol, QWidget *trailing, QWidget *parent = nullptr);

    QString title() const;
    /// Changes the title, for a row that shows a state (a count, a progress).
    void setTitle(const QString &title);
    std::optional<QString> subtitle() const { return m_subtitle; }
    /// Changes the subtitle of a row made with one, for a row that shows a state.
    void setSubtitle(const QString &subtitle);
    bool isFirst() const { return m_isFirst; }
    QWidget *trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void labelControls();
    void describeControl();

    QLabel *m_title;
    QLabel *m_subtitleLabel = nullptr;
    QList<QLabel *> m_buddyLabels;
    std::optional<QString> m_subtitle;
    bool m_isFirst;
    QWidget *m_trailing;
};

} // namespace wf
