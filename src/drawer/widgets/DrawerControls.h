#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/RoundButton.h"

#include <QtGui/QFont>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <optional>

class QVariantAnimation;

namespace wf {

class DrawerService;

/// The Drawer's text at a size in device-independent pixels (12.5 px too) and a weight.
QFont drawerFont(const QWidget *widget, double pixels, QFont::Weight weight = QFont::Normal);

/// Whether `widget` has the focus because the keyboard moved it there (Tab, Backtab): the
/// Drawer's controls draw their focus ring only then.
bool hasKeyboardFocus(const QWidget *widget);
/// Starts following where `widget`'s focus comes from, for hasKeyboardFocus().
void watchKeyboardFocus(QWidget *widget);

/// The Drawer's round icon button: a 44 px circle in the solid surfaces' fill and border (drawn
/// by the button itself, so that its face lies above it) with a 13 px semibold
/// symbol; an accent circle and the on-accent colour while pressed, the text colour scaled to
/// 1.06 while hovered, else the secondary colour. Its tooltip and accessible name are its help
/// text. "Pressed" is a look, not a toggle: the owner sets it. GUI thread.
class DrawerRoundButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 44;

    DrawerRoundButton(const QString &symbol, bool pressed, const QString &help, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    bool isPressedLook() const { return m_pressed; }
    /// On a checkable button the look is its checked state too.
    void setPressedLook(bool pressed);
    QString help() const { return toolTip(); }
    void setHelp(const QString &help);
    /// The symbol's scale now (1 at rest, 1.06 hovered, animated between).
    double scale() const { return m_scale; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateScale(double to);

    QString m_symbol;
    bool m_pressed = false;
    double m_scale = 1;
    QVariantAnimation *m_scaleAnimation;
};

/// The pin button: "pin", or "pin.fill" pressed while the Drawer is pinned; a click toggles
/// pinning. Object name "drawer.pin". GUI thread.
class DrawerPinButton : public DrawerRoundButton
{
    Q_OBJECT
public:
    explicit DrawerPinButton(DrawerService &drawer, QWidget *parent = nullptr);

    static QString pinHelp();
    static QString unpinHelp();

private:
    void follow();
    DrawerService &m_drawer;
};

/// A section header of the Drawer's cards: 11 px semibold, secondary, padded 16 at the sides,
/// 4 above and 2 below. The text arrives translated. GUI thread.
class DrawerHeader : public QLabel
{
    Q_OBJECT
public:
    explicit DrawerHeader(const QString &text, QWidget *parent = nullptr);
};

/// A centred note of the Drawer's cards: a 20 px light symbol in tertiary above the text at
/// 12 px in secondary, padded 18 above and below and 12 at the sides. Reads as its text.
/// GUI thread.
class DrawerNote : public QWidget
{
    Q_OBJECT
public:
    DrawerNote(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const;

private:
    QString m_symbol;
    QLabel *m_text;
};

/// A vertical scroll area as tall as its content: the given content height, else the
/// content widget's own height hint, and at least 1 px. It scrolls only when its container
/// gives it less. GUI thread.
class HuggingScroll : public QScrollArea
{
    Q_OBJECT
public:
    explicit HuggingScroll(QWidget *content, std::optional<double> contentHeight = std::nullopt, QWidget *parent = nullptr);

    void setContentHeight(std::optional<double> height);
    const std::optional<double> &contentHeight() const { return m_contentHeight; }
    /// The height it asks for: max(1, content height).
    int huggedHeight() const;
    /// Measures the content again (after its owner changed it).
    void refit();
    /// Scrolls by the least amount that shows `area` of the content (content coordinates).
    void reveal(const QRect &area);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<double> m_contentHeight;
};

} // namespace wf
