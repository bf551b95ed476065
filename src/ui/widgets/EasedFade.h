#pragma once

#include <QtCore/QVariantAnimation>

class QWidget;

namespace wf {

/// A value from 0 to 1 that eases out towards its target over a fixed time, repainting a
/// widget at each step. A new target while it runs turns it round where it is, so quick
/// flips never jump. GUI thread.
class EasedFade : public QVariantAnimation
{
public:
    EasedFade(int milliseconds, QWidget *repainted);

    /// Runs towards 1 (`on`) or 0 from where it stands; nothing when it is there already.
    void runTowards(bool on);
    qreal value() const;
};

} // namespace wf
