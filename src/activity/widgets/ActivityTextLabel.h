#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QString;

namespace wf {

/// A plain-text label of the Activity page at `pixels` in `weight` and `color`. GUI thread.
QLabel *activityTextLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent);
/// A tooltip that shows `text` as typed: a tooltip that looks like markup is read as markup,
/// so a name such as "<img src=x>" goes in escaped. Pure.
QString activityPlainToolTip(const QString &text);

/// One line of plain text cut to the width it gets (in the middle, at the head or the tail),
/// optionally after an inline icon and optionally struck through in a colour of its own. Line
/// breaks in the text are drawn as spaces, so a name holding one never makes the line taller.
/// GUI thread.
class ActivityElidedText : public QWidget
{
    Q_OBJECT
public:
    ActivityElidedText(QString text, QFont font, QColor color, Qt::TextElideMode mode, QWidget *parent = nullptr);

    /// An icon before the text, lowered by `lowered` below the text's centre, then a thin space.
    void setIcon(QPixmap icon, qreal lowered);
    /// A line through the text in `color`.
    void setStrike(QColor color);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    bool isStruck() const { return m_strike.has_value(); }
    /// The text as drawn at the present width.
    QString shown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal iconWidth() const;

    QString m_text;
    QString m_line; ///< m_text with its line breaks as spaces: what is drawn
    QColor m_color;
    Qt::TextElideMode m_mode;
    QPixmap m_icon;
    qreal m_lowered = 0;
    std::optional<QColor> m_strike;
};

} // namespace wf
