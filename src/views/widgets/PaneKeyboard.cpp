/*
 * Decides which widget in a window gets the keyboard when a pane gains focus, and moves the focus
 * there. A registered view answers the pane-focused notice by queuing a claim. The claim waits
 * until the view is in a visible window, checks that its pane is still the active one, and takes
 * the focus only from a widget that isFreeResponder() gives up or, when forced, from another file
 * view. focusActivePane() is the direct route: it looks up the active pane's view and focuses it
 * without those checks. The registry and the retry counter are shared by the whole process and
 * have no lock.
 */
#include "views/widgets/PaneKeyboard.h"

#include "app/AppState.h"
#include "app/KeyboardOwningView.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "platform/NotificationCenter.h"
#include "views/ViewNotifications.h"
#include "views/widgets/PaneFileView.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace wf {

namespace {

constexpr int kClaimAttempts = 10;
constexpr int kClaimRetryMs = 50;

int g_claimRetries = 0;

// Views that already have an observer. An entry leaves when its view is destroyed, so a later
// widget at the same address can register again.
QSet<QWidget *> &registeredViews()
{
    static QSet<QWidget *> views;
    return views;
}

/// A widget placed in a shown window (a view taken out of its window becomes a hidden
/// top-level widget of its own).
bool isInWindow(const QWidget *view)
{
    return view->window()->isVisible();
}

// Null without a state or when its host is not an AppState; a claim then skips the active-pane
// check.
AppState *appStateOf(const BrowserState *state)
{
    return state ? qobject_cast<AppState *>(state->host()) : nullptr;
}

} // namespace

void installPaneFocusObserver(QWidget *view)
{
    auto *fileView = dynamic_cast<PaneFileView *>(view);
    if (!view || !fileView || registeredViews().contains(view))
        return;
    registeredViews().insert(view);
    QObject::connect(view, &QObject::destroyed, [view] { registeredViews().remove(view); });
    // The view is the observer's context: the observer goes with it.
    platform::NotificationCenter::shared().addObserver(
        QString(kPaneFocused), view, [view, fileView](const platform::Notification &notice) {
            auto *state = qobject_cast<BrowserState *>(notice.object.value<QObject *>());
            if (!state || !fileView->takesPaneKeyboard() || fileView->paneState() != state || !isInWindow(view))
                return;
            // The zero delay puts the claim after the events now being handled. The state may be
            // gone by then, and its guarded pointer reads null.
            QPointer<QWidget> guardedView(view);
            QPointer<BrowserState> guardedState(state);
            QTimer::singleShot(0, view, [guardedView, guardedState] {
                claimPaneKeyboard(guardedView.data(), kClaimAttempts, guardedState.data(), true);
            });
        });
}

void claimPaneKeyboard(QWidget *view, int attempts, BrowserState *state, bool force)
{
    if (!view)
        return;
    // With 10 attempts the view is looked at up to 11 times, 50 ms apart, so a claim gives up
    // after about half a second.
    if (!isInWindow(view)) {
        if (attempts <= 0)
            return;
        ++g_claimRetries;
        QPointer<QWidget> guardedView(view);
        QPointer<BrowserState> guardedState(state);
        QTimer::singleShot(kClaimRetryMs, view, [guardedView, guardedState, attempts, force] {
            claimPaneKeyboard(guardedView.data(), attempts - 1, guardedState.data(), force);
        });
        return;
    }
    QWidget *window = view->window();
    QWidget *current = window->focusWidget();
    if (current == view)
        return;
    // The active pane may have changed while the claim waited; without this test a late claim
    // would pull the keyboard back to a pane already left.
    if (AppState *app = appStateOf(state); app && app->activeBrowser() != state)
        return;
    const bool takesFromFileView = force && dynamic_cast<PaneFileView *>(current) != nullptr;
    if (takesFromFileView || isFreeResponder(current, window))
        view->setFocus(Qt::OtherFocusReason);
}

bool isFreeResponder(QWidget *responder, QWidget *window)
{
    if (!responder || responder == window || responder->window() != window)
        return true;
    if (responder->property(kHoldsKeyboardProperty).toBool())
        return false;
    if (qobject_cast<QLineEdit *>(responder) || qobject_cast<QTextEdit *>(responder)
        || qobject_cast<QPlainTextEdit *>(responder) || qobject_cast<QAbstractSpinBox *>(responder))
        return false;
    // Item views count as controls, which is why a forced claim tests for a file view before it
    // asks here.
    if (qobject_cast<QAbstractButton *>(responder) || qobject_cast<QAbstractSlider *>(responder)
        || qobject_cast<QComboBox *>(responder) || qobject_cast<QAbstractItemView *>(responder))
        return false;
    return dynamic_cast<KeyboardOwningView *>(responder) == nullptr;
}

bool focusActivePane(QWidget *window, AppState *app)
{
    BrowserState *active = app && window ? app->activeBrowser() : nullptr;
    if (!active)
        return false;
    // isVisibleTo() asks whether the view would show along with the window, so a match is found
    // even while the window itself is hidden. The first match wins.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *view = dynamic_cast<PaneFileView *>(widget);
        if (view && view->paneState() == active && view->takesPaneKeyboard() && widget->isVisibleTo(window)) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // A page or an empty folder shows no file view: its content takes the keys then.
    for (BrowserView *content : window->findChildren<BrowserView *>()) {
        if (content->state() == active && content->isVisibleTo(window)) {
            content->keyboardTarget()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

int paneKeyboardClaimRetriesForTesting()
{
    return g_claimRetries;
}

} // namespace wf
