#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Where the person stands in the first-run onboarding: whether the tour pages were passed or
/// skipped, and whether the onboarding was finished. Both flags are stored at once, and
/// nothing sets either back to false: new → tour seen → completed. Every browser window shows
/// the onboarding over its content while it is not completed. GUI thread only.
class OnboardingState : public QObject
{
    Q_OBJECT
public:
    /// The stored flags; unlike the app's other keys they carry no product prefix.
    static inline const QString kCompletedKey = QStringLiteral("onboarding.completed.v1");
    static inline const QString kTourSeenKey = QStringLiteral("onboarding.tourSeen.v1");

    /// The process's state, made on first use over the shared defaults store at that time
    /// (or the state a test installed with setShared()).
    static OnboardingState &shared();
    /// Replaces the process's state (not owned); nullptr goes back to the process's own.
    static void setShared(OnboardingState *state);

    /// Reads both flags from `defaults` (not owned; it must outlive the state); a missing key,
    /// or one holding another type than a Bool, reads as false.
    explicit OnboardingState(platform::DefaultsStore &defaults, QObject *parent = nullptr);

    bool isCompleted() const { return m_isCompleted; }
    bool tourSeen() const { return m_tourSeen; }

    /// Sets and stores the tour flag; nothing when it is set already.
    void markTourSeen();
    /// Sets and stores the completed flag; nothing (no write, no signal) when it is set already.
    void complete();

Q_SIGNALS:
    void isCompletedChanged();
    void tourSeenChanged();

private:
    platform::DefaultsStore &m_defaults;
    bool m_isCompleted;
    bool m_tourSeen;
};

} // namespace wf
