#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractButton>

namespace wf {

/// The plain buttons of the changes pane and its cards: no bezel, a symbol and an optional
/// text in one colour, a light wash while hovered or pressed and a ring while focused. The
/// text can be elided in the middle (a path). Reachable by Tab; the owner sets the accessible
/// name. A screen reader meets a push button; one that folds something away also reads as
/// expandable, expanded or not. GUI thread only.
class ChangesPaneButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChangesPaneButton(QWidget *parent = nullptr);

    /// The symbol (SymbolNames), drawn `points` square, thickened when `bold`.
    void setSymbol(const QString &symbol, int points, bool bold);
    /// The symbol's slot width; 0 for the symbol's own size.
    void setSymbolSlot(int width) { m_symbolSlot = width; update(); }
    void setColor(const QColor &color) { m_color = color; update(); }
    void setTextColor(const QColor &color) { m_textColor = color; update(); }
    void setTextFont(const QFont &font) { m_textFont = font; updateGeometry(); update(); }
    void setElideMiddle(bool elide) { m_elideMiddle = elide; update(); }
    /// Space left and right of the content; the content is centred when there is no text.
    void setPadding(int padding) { m_padding = padding; updateGeometry(); update(); }
    void setSpacing(int spacing) { m_spacing = spacing; update(); }

    /// Reads as expandable to assistive technology, `expanded` or not.
    void setExpandable(bool expandable) { m_expandable = expandable; }
    bool isExpandable() const { return m_expandable; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    int m_symbolPoints = 11;
    bool m_bold = false;
    int m_symbolSlot = 0;
    QColor m_color;
    QColor m_textColor;
    QFont m_textFont;
    bool m_elideMiddle = false;
    int m_padding = 0;
    int m_spacing = 8;
    bool m_hovered = false;
    bool m_expandable = false;
    bool m_expanded = false;
};

} // namespace wf
