#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

class QLabel;
class QString;

namespace wf {

/// A plain-text label of the Activity page at `pixels` in `weight` and `color`. GUI thread.
QLabel *activityTextLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent);
/// A tooltip that shows `text` as typed: a tooltip that looks like markup is read as markup,
/// so a name such as "<img src=x>" goes in escaped. Pure.
QString activityPlainToolTip(const QString &text);

/// One line of text, cut where `mode` says when it does not fit; line breaks in the text are
/// drawn as spaces, so a name holding one never makes the line taller. GUI thread.
class ActivityElidedLine : public QWidget
{
public:
    ActivityElidedLine(QString text, QFont font, QColor color, Qt::TextElideMode mode, QWidget *parent);

    const QString &text() const { return m_text; }
    /// The text as drawn at the present width.
    QString shown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::TextElideMode m_mode;
};

} // namespace wf
