#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

/// The sidebar's gear: "gearshape" 12 px in the secondary colour in 26 × 26, on a faint circle
/// of the text colour while hovered. It opens the sidebar editor. GUI thread.
class SidebarEditButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 26;

    explicit SidebarEditButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

} // namespace wf
