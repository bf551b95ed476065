#pragma once

#include <QtWidgets/QPushButton>

class QMenu;

namespace wf {

/// The compact menu button of the General page's pickers: the label (12 px, one line, cut in
/// the middle past `maximumTextWidth`) and an up-down chevron (8 px, tertiary), 6 apart,
/// padded 10 and 4, on a control-coloured capsule of radius 5 outlined in the separator
/// colour at 50 %. Space, Return or a click opens its menu; a focus ring shows while it was
/// reached by keyboard. Assistive tools read it by its row's title and the label. GUI thread.
class GeneralCapsule : public QPushButton
{
    Q_OBJECT
public:
    explicit GeneralCapsule(QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label, const QString &spoken = {});
    /// The row's title, read before the label.
    void setAccessibleTitle(const QString &title);
    void setMaximumTextWidth(int width);
    QMenu *popup() const { return m_menu; }
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateAccessibleName();
    QFont labelFont() const;
    QString shownText() const;

    QMenu *m_menu;
    QString m_label;
    QString m_spoken;
    QString m_title;
    int m_maximumTextWidth = 0;
    bool m_keyboardFocus = false;
};

} // namespace wf
