#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace wf {

/// The card at the foot of the settings sidebar: the app's icon at 34 px (following the icon
/// the person picked), "Wrenfold" and the version line. It sits on the quiet selection colour
/// while About is selected, on half of it under the pointer, and on nothing otherwise. A click,
/// Space or Return runs `onTap`; assistive tools read it as the button "About Wrenfold".
/// GUI thread.
class BrandCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSide = 34;

    explicit BrandCard(std::function<void()> onTap, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }

    /// "Version " and the app's version, "0.1.0" when it has none. Not localized.
    static QString versionText();
    /// The fill behind the card in its present state; transparent when clear.
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showIcon();

    std::function<void()> m_onTap;
    QLabel *m_icon;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

} // namespace wf
