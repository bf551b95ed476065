#pragma once

#include "platform/TimeSource.h"
#include "window/AddressBarActions.h"
#include "window/AddressBarRouting.h"
#include "window/CapsuleFrameRef.h"
#include "window/NavbarCommand.h"
#include "window/TypedPathLookup.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace wf {

class WindowActions;
class BrowserState;

/// The state of one pane's address bar, and the operations its parts share: the trail of
/// locations with one label each, the remembered paths, starting to edit, navigating and the
/// double-click rule.
///
/// Made with the pane's BrowserState and the window's WindowActions; follows the pane's location
/// (locationChanged()), its requests to edit (addressEditRequested()) and the archive trail
/// its load finds. Each field a view draws has one change signal, emitted only when the value
/// changes; cachedSegments and cachedLabels share segmentsChanged(). Labels read the disk (a
/// volume's label at its mount point, never on a network mount) and the provider table, so
/// they are made only in refreshSegments(); drawing reads the cached lists. GUI thread only.
class BreadcrumbModel : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::nanoseconds;

    /// `time` dates the clicks of the double-click rule and every later delay of the bar.
    BreadcrumbModel(BrowserState *state, WindowActions *app,
                    std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system(),
                    QObject *parent = nullptr);
    ~BreadcrumbModel() override;

    BrowserState *state() const;
    WindowActions *app() const;
    platform::TimeSource &timeSource() const { return *m_time; }

    // ---- State fields -------------------------------------------------------------------

    /// The capsule shows the address field instead of the segments.
    bool editing() const { return m_editing; }
    void setEditing(bool value);
    /// The text in the address field.
    const QString &draftPath() const { return m_draftPath; }
    void setDraftPath(const QString &value);
    /// The segment under the pointer.
    const std::optional<QUrl> &hoveredSegment() const { return m_hoveredSegment; }
    void setHoveredSegment(const std::optional<QUrl> &value);
    /// The pointer is over the capsule or its copy pill.
    bool barHovered() const { return m_barHovered; }
    void setBarHovered(bool value);
    /// The copy pill shows its copied state.
    bool justCopied() const { return m_justCopied; }
    void setJustCopied(bool value);
    /// When the last click the double-click rule counted came; none is the distant past.
    std::optional<Clock> lastClickAt() const { return m_lastClickAt; }
    /// The pending clearing of barHovered after the pointer left; replacing it stops the old one.
    platform::Timer *hoverHideWork() const { return m_hoverHideWork.get(); }
    void setHoverHideWork(std::unique_ptr<platform::Timer> work) { m_hoverHideWork = std::move(work); }
    /// The keyword command whose tip bubble shows; set as editing starts, cleared 6 s later,
    /// by the bubble's buttons or when editing ends.
    const std::optional<NavbarCommand> &activeTip() const { return m_activeTip; }
    /// The pending hiding of the tip bubble; none before the first tip. Restarting it for a
    /// newer tip stops the older one, so an old timer never hides a newer tip.
    platform::Timer *tipHideWork() const { return m_tipHideWork.get(); }
    /// The keyword command shown as a chip in the editor.
    const std::optional<NavbarCommand> &chippedCommand() const { return m_chippedCommand; }
    /// A chip was just removed: its keyword, left as text, does not turn into a chip again
    /// while the draft still begins with it.
    bool suppressTokenize() const { return !m_suppressedKeyword.isEmpty(); }
    /// The draft as editing began; the dropdown waits until the draft differs from it.
    const QString &editStartDraft() const { return m_editStartDraft; }
    void setEditStartDraft(const QString &value);
    /// The remembered paths, most recent first.
    const QStringList &typedPaths() const { return m_typedPaths; }
    void setTypedPaths(const QStringList &value);
    /// The history panel is open.
    bool showingHistory() const { return m_showingHistory; }
    void setShowingHistory(bool value);
    /// The text of the history panel's filter field.
    const QString &historyFilter() const { return m_historyFilter; }
    void setHistoryFilter(const QString &value);
    bool historyFilterFocused() const { return m_historyFilterFocused; }
    void setHistoryFilterFocused(bool value);
    /// The most used paths, refreshed with typedPaths.
    const QStringList &frequentPaths() const { return m_frequentPaths; }
    void setFrequentPaths(const QStringList &value);
    /// The address field has the keyboard focus.
    bool fieldFocused() const { return m_fieldFocused; }
    void setFieldFocused(bool value);
    /// The dropdown row chosen with the keyboard.
    std::optional<int> highlightedIndex() const { return m_highlightedIndex; }
    void setHighlightedIndex(std::optional<int> value);
    /// The capsule's and the dropdown's frames, for the event filters.
    const std::shared_ptr<CapsuleFrameRef> &capsuleFrameRef() const { return m_capsuleFrameRef; }
    const std::shared_ptr<CapsuleFrameRef> &dropdownFrameRef() const { return m_dropdownFrameRef; }
    /// The installed key and mouse filters (their tokens); none when not installed.
    QObject *keyMonitor() const { return m_keyMonitor.data(); }
    void setKeyMonitor(QObject *monitor) { m_keyMonitor = monitor; }
    QObject *mouseMonitor() const { return m_mouseMonitor.data(); }
    void setMouseMonitor(QObject *monitor) { m_mouseMonitor = monitor; }
    /// Set briefly by the reload and history buttons: the capsule ignores its own clicks then.
    bool chevronJustClicked() const { return m_chevronJustClicked; }
    void setChevronJustClicked(bool value) { m_chevronJustClicked = value; }
    /// The trail of locations the segments show, outermost first.
    const QList<QUrl> &cachedSegments() const { return m_cachedSegments; }
    /// One label per entry of cachedSegments, index for index.
    const QStringList &cachedLabels() const { return m_cachedLabels; }
    /// The pointer is over the reload button.
    bool reloadHovered() const { return m_reloadHovered; }
    void setReloadHovered(bool value);

    // ---- Operations ---------------------------------------------------------------------

    /// Makes the trail of the location and one label per entry. Called when the bar is first
    /// shown, on a new location and when the pane's load finds an archive entry's trail.
    void refreshSegments();
    /// Reads the remembered paths: typedPaths the recent ones, frequentPaths the four most
    /// used among the rest (the first five recent paths left out).
    void refreshHistory();
    /// A new location: editing, the history panel and the highlight end, then the history and
    /// the segments are read again.
    void locationChanged();
    /// Asked to edit: starts editing unless it is editing already.
    void addressEditRequested();
    /// Starts editing with the initial draft; the field takes the focus at the next turn of
    /// the event loop.
    void beginEditing();
    /// Moves the pane there, onto its history.
    void navigate(const QUrl &url);
    /// Opens `url` in a new tab of the pane's window (a middle click on a chip).
    void openInNewTab(const QUrl &url);
    /// Whether a click completes a double click: it came within the desktop's double-click
    /// interval (read at each call) of the click before, on any clickable part of the bar.
    /// A double click starts counting afresh; a single click is the new first click.
    bool isSecondClick();
    /// Whether the location has no plain file path to show or copy: while searching, on a
    /// server or device served in the app, and on any virtual page.
    bool isSpecialLocation() const;
    /// The text the address field starts with.
    QString initialDraft() const;

    /// What the person typed into the address field: the new draft, with the cursor at its
    /// end or not. Turns a draft that is exactly an available command's keyword (trimmed, any
    /// case) into that command's chip, emptying the draft; with a chip shown, further typing
    /// stays text. The notice of a missing place goes. Completion: a draft that goes on with
    /// the completion offered keeps the rest of it at once; any other edit drops it and, with
    /// the cursor at the end, looks again kCompletionPause later (a deletion that only took the
    /// completion away does not).
    void draftChanged(const QString &text, bool cursorAtEnd = true);
    /// The chip's remove button: the chip goes and its keyword becomes the draft again, as
    /// text that does not chip again until the person edits it away and types a keyword anew.
    void removeChip();
    /// The tip bubble's "Don't show again": tips are turned off and the bubble goes.
    void turnTipsOff();
    /// The tip bubble's close button: the bubble goes; tips stay on.
    void dismissTip();

    // ---- Submitting and leaving the address field (BreadcrumbModelSubmit.cpp) ------------

    /// Return in the address field. The completion offered joins the draft first. With a chip,
    /// its command runs for the pane's folder, typed text ignored. Otherwise the trimmed draft
    /// is tried, the first that fits ending editing: a connected phone's name, a server address
    /// (openTypedServer()), a virtual page (openVirtualPath()), then, looked up on the utility
    /// pool (TypedPathLookup::lookUp()), an archive or a place inside one, an existing folder
    /// (navigated) or file (opened) whose path is recorded, then a keyword command. A path that
    /// is not absolute is taken in the pane's folder (TypedPathLookup::absolutePath()), never
    /// in the process's working directory. When nothing fits: one beep, missingPlace() says
    /// what was not found (but for blank text), and editing goes on with the draft kept. A
    /// path on a network mount is judged without being read. A new edit, submission or end
    /// of editing drops a lookup still running.
    void submitDraft();
    /// Whether a submitted path is being looked up.
    bool lookingUp() const { return m_lookingUp; }

    /// A submitted path that names nothing: the text as typed (trimmed) and the nearest folder
    /// above it that exists (empty when none does, and when that is the pane's own folder).
    struct MissingPlace {
        QString typed;
        QString nearestFolder;
        friend bool operator==(const MissingPlace &, const MissingPlace &) = default;
    };
    /// Shown under the field until the draft changes, editing ends or the pane moves.
    const std::optional<MissingPlace> &missingPlace() const { return m_missingPlace; }
    /// The notice's offer: the nearest folder opens and editing ends.
    void openNearestFolder();
    /// Whether the notice's offer has the keyboard; editing lasts while it or the field has it.
    void setOfferFocused(bool focused);

    /// How long typing pauses before completion reads the disk.
    static constexpr std::chrono::milliseconds kCompletionPause{180};
    /// What completion adds after the draft (TypedPathLookup::completionSuffix() of the
    /// folders on disk); the field shows it selected after the cursor. Empty when none.
    const QString &completion() const { return m_completion; }
    /// Tab, and Return before it submits: the completion joins the draft, and the next one is
    /// looked for after the pause. False, and nothing changes, when none is offered.
    bool acceptCompletion();
    /// The cancel button and Escape: editing ends.
    void cancelEditing();
    /// Opens a resolved path under "/__wrenfold__/": a known page is navigated to, any other
    /// beeps. True for every path of that kind (the caller ends editing), false for the rest.
    bool openVirtualPath(const QString &path);
    /// Opens a typed server address and ends editing; one beep and nothing else when it does
    /// not parse. A server whose session is open is shown (reloaded when shown already); one
    /// typed with user and password is connected at once, without waiting, and saved when
    /// that succeeds, else the connect sheet opens with the failure; any other opens the
    /// connect sheet filled in. The password goes only to the connection and the server store.
    void openTypedServer(const QString &text);
    /// Opens a remembered path: "\\srv\share" and "//srv/share" are smb addresses; a server
    /// address goes to openTypedServer(), a virtual page to openVirtualPath(); a folder that is
    /// still there is navigated to and recorded; anything else beeps and changes nothing.
    /// Leaves editing, the history panel and the highlight to the caller.
    void openHistoryPath(const QString &text);

    /// The label of one trail entry at its index. Reads a volume's label and the provider
    /// table; GUI thread.
    static QString segmentLabel(const QUrl &entry, qsizetype index);

Q_SIGNALS:
    void editingChanged();
    void draftPathChanged();
    void hoveredSegmentChanged();
    void barHoveredChanged();
    void justCopiedChanged();
    void activeTipChanged();
    void chippedCommandChanged();
    void editStartDraftChanged();
    void typedPathsChanged();
    void showingHistoryChanged();
    void historyFilterChanged();
    void historyFilterFocusedChanged();
    void frequentPathsChanged();
    void fieldFocusedChanged();
    void highlightedIndexChanged();
    /// cachedSegments or cachedLabels changed.
    void segmentsChanged();
    void reloadHoveredChanged();
    void completionChanged();
    void missingPlaceChanged();
    void lookingUpChanged();
    /// The field is to take the keyboard with its whole text selected: each start of editing
    /// and each request to edit while editing (Ctrl+L again).
    void fieldFocusRequested();

private:
    void setActiveTip(const std::optional<NavbarCommand> &value);
    void setChippedCommand(const std::optional<NavbarCommand> &value);
    /// Editing began (a tip shows) or ended (tip, chip and suppression go).
    void followEditing();
    void hideTip();

    template<typename T>
    void assign(T &field, const T &value, void (BreadcrumbModel::*changed)());

    // Completion and the missing place (BreadcrumbModelCompletion.cpp).
    void setCompletion(const QString &value);
    void setMissingPlace(const std::optional<MissingPlace> &value);
    void setLookingUp(bool value);
    /// Looks for the completion of the draft now, off the GUI thread.
    void lookForCompletion();
    /// Drops completion and a running lookup: the draft or the place changed under them.
    void forgetTypedState();
    /// A submitted path's lookup came back.
    void finishLookup(quint64 lookup, const QString &typed, const TypedPathLookup::Found &found);

    QPointer<BrowserState> m_state;
    QPointer<WindowActions> m_app;
    std::shared_ptr<platform::TimeSource> m_time;

    // The fields, in the address bar's order.
    bool m_editing = false;
    QString m_draftPath;
    std::optional<QUrl> m_hoveredSegment;
    bool m_barHovered = false;
    bool m_justCopied = false;
    std::optional<Clock> m_lastClickAt;
    std::unique_ptr<platform::Timer> m_hoverHideWork;
    std::optional<NavbarCommand> m_activeTip;
    std::unique_ptr<platform::Timer> m_tipHideWork;
    std::optional<NavbarCommand> m_chippedCommand;
    QString m_suppressedKeyword;
    QString m_editStartDraft;
    QStringList m_typedPaths;
    bool m_showingHistory = false;
    QString m_historyFilter;
    bool m_historyFilterFocused = false;
    QStringList m_frequentPaths;
    bool m_fieldFocused = false;
    bool m_offerFocused = false;
    std::optional<int> m_highlightedIndex;
    QString m_completion;
    std::optional<MissingPlace> m_missingPlace;
    bool m_lookingUp = false;
    /// Raised by every edit, submission and end of editing: work started before is dropped.
    quint64 m_typedGeneration = 0;
    std::unique_ptr<platform::Timer> m_completionWork;
    std::shared_ptr<CapsuleFrameRef> m_capsuleFrameRef = std::make_shared<CapsuleFrameRef>();
    std::shared_ptr<CapsuleFrameRef> m_dropdownFrameRef = std::make_shared<CapsuleFrameRef>();
    QPointer<QObject> m_keyMonitor;
    QPointer<QObject> m_mouseMonitor;
    bool m_chevronJustClicked = false;
    QList<QUrl> m_cachedSegments;
    bool m_reloadHovered = false;
    QStringList m_cachedLabels;

    // ---- The segment row's buttons and clicks (BreadcrumbModelSegments.cpp) ----------------
public:
    /// How long the reload and history buttons keep the capsule from counting their clicks.
    static constexpr std::chrono::milliseconds kChevronClickGuard{120};

    /// A click on a clickable chip (a crumb, a server's host or folder, a phone or its
    /// photos): the second click of a double click starts editing, any other goes to `url`.
    /// So a double click goes there on its first click.
    void chipClicked(const QUrl &url);
    /// A click on the empty filler of the row: the second click of a double click starts
    /// editing; a single click does nothing more.
    void handleFillerClick();
    /// The reload button: guards the capsule's clicks for a moment, reloads the pane, then
    /// asks its folder watcher to look again at network folders.
    void reloadClicked();
    /// The history button: guards the capsule's clicks for a moment, reads the remembered
    /// paths again and opens or closes the history panel.
    void historyClicked();

    // ---- The dropdown of remembered paths (BreadcrumbModelDropdown.cpp) -------------------
    //
    // Every list is derived from the fields on each call, never stored. dropdownChanged() is
    // emitted after any field they read changed, once the highlight was kept within the rows.

    /// How many of typedPaths the history panel lists as Recents.
    static constexpr qsizetype kRecentRows = 5;
    /// How many Recents rows Ctrl with a digit reaches.
    static constexpr int kDigitRows = 9;

    /// Whether a remembered path matches the history filter: it contains the filter, letter
    /// case and accents ignored ("ecole" finds "École"); an empty filter matches every path.
    static bool historyMatches(const QString &path, const QString &filter);
    /// historyFilter without leading and trailing spaces and tabs.
    QString historyFilterText() const;
    /// The first kRecentRows of typedPaths that match the filter.
    QStringList recentRows() const;
    /// The entries of frequentPaths that match the filter.
    QStringList frequentRows() const;
    /// Recents, then Frequent: what highlightedIndex counts along in the history panel.
    QStringList historyRows() const;
    /// While editing: the entries of typedPaths whose lower-cased text contains the draft
    /// (trimmed of spaces and tabs, lower-cased; accents count); all of them for an empty draft.
    QStringList suggestions() const;
    /// suggestions() while editing, historyRows() otherwise.
    QStringList dropdownPaths() const;
    /// Whether the dropdown shows: never with a chip; always with the history panel open;
    /// while editing, once the draft differs from editStartDraft and something is suggested.
    bool dropdownVisible() const;

    /// Moves the keyboard highlight by one row (`by` is +1 or -1) without wrapping: with no
    /// rows none; with none, Down takes the first row and Up the last.
    void moveHighlight(int by);
    /// Chooses a row: opens it (openHistoryPath()), then the panel closes, editing ends and the
    /// highlight goes.
    void activate(const QString &path);
    /// Chooses the Recents row at digit - 1 when there is one; whether it did.
    bool activateRecent(int digit);
    /// The panel's "Clear history": both stored keys go, typedPaths empties and the panel
    /// closes. frequentPaths keeps its value until the next refresh.
    void clearHistory();

    // ---- Keys while editing or while the panel is open (BreadcrumbModelKeys.cpp) ----------

    /// The bar's state as the key rules read it.
    AddressBarRouting::BarFlags keyFlags() const;
    /// What a key would do now, without doing it.
    AddressBarRouting::KeyRoute routeKey(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers) const;
    /// Acts on a key the bar's monitor saw (AddressBarRouting::routeKey()); whether the key
    /// was consumed.
    bool handleKeyDown(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers);
    /// Backspace on an empty draft with a chip: the same as the chip's remove button.
    void removeChipFromKeyboard();
    /// Escape: editing and the panel end, the highlight goes.
    void dismiss();

Q_SIGNALS:
    /// What the dropdown lists or whether it shows may have changed.
    void dropdownChanged();

private:
    /// Connects the upkeep of the highlight and dropdownChanged() to the fields.
    void followDropdown();
    /// Keeps the highlight on a row after the rows changed.
    void keepHighlightInRows();

private:
    /// Sets chevronJustClicked, cleared kChevronClickGuard later on the time source.
    void guardChevronClick();

    std::unique_ptr<platform::Timer> m_chevronClickWork;

    // ---- The capsule's pointer and focus, and the address actions (BreadcrumbModelActions.cpp)
public:
    /// How long the pill stays after the pointer left the bar and the pill.
    static constexpr std::chrono::milliseconds kHoverHideDelay{120};
    /// How long the field may be without focus before editing ends.
    static constexpr std::chrono::milliseconds kFocusLossGrace{120};
    /// How long the pill says "Copied".
    static constexpr std::chrono::milliseconds kCopiedShownFor{1400};

    /// The pointer entered (true) or left (false) the capsule or the copy pill. Entering cancels
    /// a pending hide and sets barHovered; leaving clears barHovered kHoverHideDelay later
    /// unless the pointer came back, so going from the bar to the pill and back keeps the pill.
    void barHoverChanged(bool hovering);
    /// A click on the capsule's own area: handled at the next turn of the event loop, so that
    /// the reload or history button's click, delivered in the same turn, guards it first.
    void barTapped();
    /// The deferred click: nothing while the buttons' guard holds; otherwise the second click
    /// of a double click starts editing, and a single click only counts.
    void handleBarClick();
    /// Ends editing when the field has not got the focus back.
    void endEditingIfUnfocused();
    /// Whether the copy pill shows and takes clicks.
    bool copyPillShown() const;
    /// Puts the location's path on the clipboard as plain text (AddressBarActions::copyText()).
    void copyPath(bool abbreviatingTilde);
    /// The pill's click: copies the full path and shows "Copied" for kCopiedShownFor.
    void copyFromPill();
    /// Reveals the location in the desktop's file manager, or the archive file when the
    /// location lies inside an archive. The archive is read from the trail the pane's load
    /// found, else worked out on the pool.
    void showInFileManager();
    /// Forgets every remembered path; unlike the panel's button, leaves the panel as it is.
    void clearTypedHistory();
    /// The capsule's context menu now; reads the file-manager setting and the bus.
    QList<AddressBarActions::MenuItem> contextMenuItems() const;

private:
    /// The field lost its focus while editing: editing ends kFocusLossGrace later unless the
    /// focus came back.
    void followFieldFocus();

    std::unique_ptr<platform::Timer> m_focusCheckWork;
    std::unique_ptr<platform::Timer> m_copiedWork;
};

} // namespace wf
