#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

class QMenu;

namespace wf {

/// A capsule filled with the accent colour: a button with a symbol and a title on the left,
/// a thin divider, and a button that opens a menu on the right. The title can give way to the
/// symbol alone (it then becomes the tooltip), the fill can be dimmed, and the left part can be
/// disabled while the menu stays usable. Both parts take the keyboard focus. GUI thread.
class AccentSplitButton : public QWidget
{
    Q_OBJECT
public:
    explicit AccentSplitButton(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setSymbol(const QString &symbol);
    /// The symbol alone, the title as its tooltip.
    void setIconOnly(bool iconOnly);
    bool isIconOnly() const { return m_iconOnly; }
    /// The fill at 55 %.
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }
    void setPrimaryEnabled(bool enabled);
    void setPrimaryToolTip(const QString &tip);
    /// The menu the right part opens (not owned).
    void setMenu(QMenu *menu);
    void setMenuToolTip(const QString &tip);

    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *menuButton() const { return m_menuButton; }
    /// The width of the full form, whatever the form shown.
    int fullWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 32;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTexts();

    QString m_title;
    QString m_symbol;
    QString m_primaryTip;
    bool m_iconOnly = false;
    bool m_dimmed = false;
    QPushButton *m_primary;
    QPushButton *m_menuButton;
};

} // namespace wf
