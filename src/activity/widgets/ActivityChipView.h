#pragma once

#include "activity/ActivityChip.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

/// Draws an activity chip, on an accent background or not. GUI thread only.
// TODO(stand-in): the chip's symbol, label and capsule; it holds the chip and draws nothing.
class ActivityChipView : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityChipView(QWidget *parent = nullptr);

    const std::optional<ActivityChip> &chip() const { return m_chip; }
    void setChip(const std::optional<ActivityChip> &chip);
    bool onAccent() const { return m_onAccent; }
    void setOnAccent(bool onAccent);

    QSize sizeHint() const override { return {0, 18}; }

private:
    std::optional<ActivityChip> m_chip;
    bool m_onAccent = false;
};

} // namespace wf
