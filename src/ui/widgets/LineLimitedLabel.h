#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// Text that wraps at word boundaries up to a number of lines, the last line cut with an
/// ellipsis when more would be needed. Its height follows its width (heightForWidth). The
/// colour is asked for while painting, so a theme change re-colours it. GUI thread.
class LineLimitedLabel : public QWidget
{
    Q_OBJECT
public:
    /// `maxLines` 0: as many lines as the text needs.
    LineLimitedLabel(const QString &text, int maxLines, std::function<QColor()> color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int maxLines() const { return m_maxLines; }
    /// Where each line sits across the width: left (the default), centred or right.
    void setHorizontalAlignment(Qt::Alignment alignment)
    {
        m_alignment = alignment & Qt::AlignHorizontal_Mask;
        update();
    }
    void setMaxLines(int lines);

    /// The lines drawn at `width`, after the cut.
    QStringList linesAt(int width) const;
    /// The lines drawn at the present width.
    QStringList lines() const { return linesAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
    std::function<QColor()> m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace wf
