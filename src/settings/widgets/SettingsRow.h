#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

// TODO(stand-in): final look (theme fonts, colours and symbol names mapped to icons).
/// One row of a settings group: the title (and the subtitle below it, when present) on the
/// leading side, the trailing control on the other. A row that is not the first of its
/// group draws a faint divider above itself. GUI thread.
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
    QLabel *m_title;
    QLabel *m_subtitleLabel = nullptr;
    std::optional<QString> m_subtitle;
    bool m_isFirst;
    QWidget *m_trailing;
};

} // namespace wf
