/*
 * Keeps the two onboarding flags in memory beside the defaults store: the constructor loads them,
 * and each setter updates the member, then the store, then signals. shared() prefers an installed
 * state to its own.
 */
#include "ui/OnboardingState.h"

#include "platform/DefaultsStore.h"

namespace wf {

namespace {

OnboardingState *&installedState()
{
    static OnboardingState *state = nullptr;
    return state;
}

} // namespace

OnboardingState &OnboardingState::shared()
{
    if (OnboardingState *state = installedState())
        return *state;
    // Never deleted, so it stays valid during static destruction.
    static OnboardingState *own = new OnboardingState(platform::DefaultsStore::shared());
    return *own;
}

void OnboardingState::setShared(OnboardingState *state)
{
    installedState() = state;
}

OnboardingState::OnboardingState(platform::DefaultsStore &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_isCompleted(defaults.boolValue(kCompletedKey).value_or(false))
    , m_tourSeen(defaults.boolValue(kTourSeenKey).value_or(false))
{
}

void OnboardingState::markTourSeen()
{
    if (m_tourSeen)
        return;
    // Set before the signal, so a slot that calls back in finds the flag set and returns.
    m_tourSeen = true;
    m_defaults.setBool(kTourSeenKey, true);
    Q_EMIT tourSeenChanged();
}

void OnboardingState::complete()
{
    if (m_isCompleted)
        return;
    m_isCompleted = true;
    m_defaults.setBool(kCompletedKey, true);
    Q_EMIT isCompletedChanged();
}

} // namespace wf
