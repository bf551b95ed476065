#pragma once

#include "ui/widgets/RoundButton.h"

#include <QtWidgets/QToolButton>

class QMenu;

namespace wf {

/// How the mini bars draw a glyph: the symbol at 13 px in the primary colour when active,
/// else the secondary one, over a circle of the primary colour at 0.12 when active, 0.07 when
/// only hovered, else none. GUI thread.
struct MiniBarGlyph {
    static constexpr QSize size{30, 28};

    QString symbol;
    bool active = false;
    bool hovered = false;

    /// The circle's opacity: active wins over hovered.
    double circleOpacity() const;
    void paint(QPainter &painter, const QRectF &frame, double ratio) const;
};

/// A round glyph button of the mini bars; the circle is also where it takes clicks.
class MiniBarButton : public RoundButton
{
    Q_OBJECT
public:
    MiniBarButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    MiniBarGlyph glyph() const { return {m_symbol, m_active, isHovered()}; }

    QSize sizeHint() const override { return MiniBarGlyph::size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
};

/// A short divider line between groups of a mini bar: 1 × 16 with 3 px either side.
class MiniBarDivider : public QWidget
{
    Q_OBJECT
public:
    explicit MiniBarDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// A menu button of the mini bars: the menu pops up at once, with no indicator, and the
/// button draws a never active, never hovered glyph.
class MiniBarMenuButton : public QToolButton
{
    Q_OBJECT
public:
    MiniBarMenuButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);

    QSize sizeHint() const override { return MiniBarGlyph::size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace wf
