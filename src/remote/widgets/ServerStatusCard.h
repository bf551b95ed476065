#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace wf {

/// A tinted box that tells what a server connection is doing or what went wrong: an icon (a
/// spinner for progress, a warning, an error or a success mark), a bold title, a message and an
/// optional detail line in monospace that can be selected with the mouse or the keyboard. The
/// box is the card's colour at 16 % (dark) or 10 % (light), with a 1 px border at 32 % and
/// radius 12. Assistive tools read the title as its name and the message as its description;
/// an error card is announced as an alert when it appears. GUI thread.
class ServerStatusCard : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { progress, warning, error, success };

    /// `color` is asked for while painting, so the card follows the theme.
    ServerStatusCard(Kind kind, std::function<QColor()> color, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    /// The colour of the card now.
    QColor color() const { return m_color(); }
    /// The fill and the border drawn now.
    QColor fillColor() const;
    QColor borderColor() const;

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    /// None hides the detail line.
    void setDetail(const std::optional<QString> &detail);
    QString title() const;
    QString message() const;
    /// The detail line's label (hidden without a detail).
    QLabel *detailLabel() const { return m_detail; }
    /// Whether the card is announced as an alert when it appears (an error card is).
    void setAnnouncedAsAlert(bool alerts) { m_alerts = alerts; }
    /// The symbol of the icon; empty for the spinner.
    QString symbol() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Kind m_kind;
    std::function<QColor()> m_color;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_detail;
    bool m_alerts;
};

} // namespace wf
