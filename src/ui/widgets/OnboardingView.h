#pragma once

#include "app/KeyboardOwningView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QVariantAnimation;

namespace wf {

class FullDiskAccessState;
class OnboardingState;
class VisualEffectBlur;

/// The first-run onboarding laid over a whole browser window: a flat backdrop, black at 0.22,
/// and a card 480 px wide that shows the five tour pages, then the access step, with a dot per
/// page and Skip, Back and Continue. "Skip", and "Continue" past the last tour page, store that
/// the tour was seen; "Continue" on the step completes the onboarding, which takes the overlay
/// off every window.
///
/// Nothing beneath it is reachable while it shows: it takes every click over its rectangle,
/// and it holds the window's keyboard focus and keeps every key event from the rest of the
/// window, shortcuts included (otherwise Delete could act on files nobody can see). Commands
/// chosen otherwise are offered to it first, as the focused keyboard-owning view, and end
/// there. Tab and Shift+Tab walk the card's buttons and stay on the card; Space and Return press
/// the focused one, Return presses Continue when none has the focus, and Escape completes the
/// onboarding (the sheet closes). No other key acts. GUI thread only.
class OnboardingView : public QWidget, public KeyboardOwningView
{
    Q_OBJECT
public:
    static constexpr int kCardWidth = 480;
    static constexpr int kPageHeight = 400;
    static constexpr double kDimOpacity = 0.22;
    static constexpr int kTransitionMs = 180;

    /// Lays an overlay over `host` while `state` is not completed, or does nothing and returns
    /// null. The overlay follows the host's size, stays above the host's other children, and
    /// goes when the onboarding completes; `focusBack` is called first (after the overlay let
    /// go of the keys) to hand the keyboard to the window's active pane.
    static OnboardingView *attach(QWidget *host, std::function<void()> focusBack);
    static OnboardingView *attach(QWidget *host, std::function<void()> focusBack, OnboardingState &state,
                                  FullDiskAccessState &access);

    ~OnboardingView() override;

    /// The number of tour pages; the access step is the page after them.
    static int tourPageCount();
    /// The page shown: 0 to tourPageCount() - 1 for the tour, tourPageCount() for the step.
    int index() const { return m_index; }
    /// The page widget shown (the one coming in while a page change runs).
    QWidget *page() const { return m_page; }
    QWidget *card() const { return m_card; }
    QAbstractButton *backButton() const { return m_back; }
    QAbstractButton *skipButton() const { return m_skip; }
    QAbstractButton *continueButton() const { return m_continue; }
    /// Whether a page change is still moving.
    bool isTransitioning() const;

    /// Every command ends here while the overlay holds the keyboard.
    bool handleCommand(CommandID command) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // It draws no focus of its own: the repaint a widget makes as it gains or loses the focus
    // would be one of the whole window, the blur included, each time the window is activated.
    void focusInEvent(QFocusEvent *) override {}
    void focusOutEvent(QFocusEvent *) override {}

private:
    OnboardingView(QWidget *host, std::function<void()> focusBack, OnboardingState &state, FullDiskAccessState &access);

    void buildCard();
    QWidget *makePage(int index);
    void goTo(int index);
    void finishTransition();
    void updateNavigation();
    void layOutCard();
    void takeFocus();
    /// Escape, Return and Tab, whichever widget of the window they were sent to.
    void handleKey(QEvent *event);
    /// The card's buttons a person can reach, top to bottom and left to right.
    QList<QAbstractButton *> reachableButtons() const;
    /// Moves the focus to the next (or previous) reachable button, round the card.
    void walkButtons(bool forward);
    void leave();
    /// Whether `object` is a widget of the host's window outside this overlay.
    bool isBeneath(QObject *object) const;

    QPointer<QWidget> m_host;
    std::function<void()> m_focusBack;
    OnboardingState &m_state;
    FullDiskAccessState &m_access;
    int m_index;
    VisualEffectBlur *m_blur;
    QWidget *m_dim;
    QWidget *m_card = nullptr;
    QWidget *m_pageArea = nullptr;
    QWidget *m_dots = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_leavingPage;
    QVariantAnimation *m_transition = nullptr;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_skip = nullptr;
    QAbstractButton *m_continue = nullptr;
    bool m_filtering = false;
    bool m_focusQueued = false;
    bool m_skipLeavesLater = false;
};

} // namespace wf
