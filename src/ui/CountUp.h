#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class QVariantAnimation;

namespace wf {

/// A figure that counts to each new value it is given, so that a size that changes reads as
/// changing instead of jumping. The first value shows at once; later ones count from what is
/// shown at that moment, including from the middle of an earlier count. GUI thread.
class CountUp : public QObject
{
    Q_OBJECT
public:
    explicit CountUp(QObject *parent = nullptr);

    /// Counts to `target`, or shows it at once when nothing was shown yet.
    void setTarget(qint64 target);
    /// What is on screen now.
    qint64 shown() const { return m_shown.value_or(0); }
    /// The value the count ends at.
    qint64 target() const { return m_target.value_or(0); }
    bool isCounting() const;

    static constexpr int kDurationMs = 450;

Q_SIGNALS:
    void shownChanged(qint64 shown);

private:
    std::optional<qint64> m_shown;
    std::optional<qint64> m_target;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace wf
