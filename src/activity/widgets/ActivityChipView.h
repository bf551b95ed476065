#pragma once

#include "activity/ActivityChip.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

/// Draws an activity chip: its symbol and label in its colour on a capsule of it, 18 px tall, on
/// an accent background or not. Nothing without a chip. GUI thread only.
class ActivityChipView : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityChipView(QWidget *parent = nullptr);

    const std::optional<ActivityChip> &chip() const { return m_chip; }
    void setChip(const std::optional<ActivityChip> &chip);
    bool onAccent() const { return m_onAccent; }
    void setOnAccent(bool onAccent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ActivityChip> m_chip;
    bool m_onAccent = false;
};

} // namespace wf
