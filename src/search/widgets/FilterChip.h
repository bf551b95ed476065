#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

/// A 24 px capsule of the Filters panel with an optional symbol before its title: the date
/// presets and the chosen formats. It shows the selected state the panel hands in and calls
/// its action when pressed; it never changes that state itself. Hovering lightens the fill of
/// an unselected chip. The selected state is reported to assistive tools as checked. GUI
/// thread.
class FilterChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int chipHeight = 24;

    FilterChip(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    bool isHovered() const { return m_hovered; }
    const QString &symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override { }

private:
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace wf
