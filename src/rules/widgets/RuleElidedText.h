#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// One line of text cut in the middle to the width it is given (a file name, a destination),
/// in a colour asked for while painting. Screen readers read the whole text. GUI thread.
class RuleElidedText : public QWidget
{
    Q_OBJECT
public:
    RuleElidedText(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    /// Where the text sits when it is narrower than the widget: left (the default) or right.
    void setAlignment(Qt::Alignment alignment);
    /// The text as drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::function<QColor()> m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace wf
