#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}
class AppState;
class DialogKeySensor;
class SidebarEditorCard;
class SidebarLayoutDraft;

/// The sidebar in edit mode: a card per shown section (header with title, count and switch;
/// the Favorites, Places and Tags cards with their rows), the hidden sections as chips in a zone
/// that takes section cards to hide them, and a footer with Reset, Cancel and Done. Sections are
/// moved by dragging cards ("section:" + id), rows by dragging them ("pin:", "place:",
/// "tagrow:"); everything goes into the window's draft until Done. A section brought back from a
/// chip is highlighted at the end for 1.6 s, then the highlight fades over 0.5 s. GUI thread only.
class SidebarEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kArrivalHold{1600};
    static constexpr int kArrivalFadeMs = 500;

    SidebarEditor(AppState &app, SidebarLayoutDraft &draft, QWidget *parent = nullptr);
    ~SidebarEditor() override;

    /// The window's draft; none once editing ended (the editor is about to go).
    SidebarLayoutDraft *draft() const { return m_draft.data(); }
    /// The card of a shown section, if any.
    SidebarEditorCard *card(const QString &id) const;
    /// The hidden sections' zone while there is one.
    QWidget *hiddenZone() const { return m_hiddenZone; }
    QScrollArea *scrollArea() const { return m_scroll; }
    /// Where a drag would land now ("section:" + id, "place:" + id, …), if anywhere.
    const std::optional<QString> &dropTarget() const { return m_dropTarget; }
    /// The sections being highlighted after coming back, and how strong (1 full, 0 gone).
    double arrivalStrength(const QString &id) const { return m_arrived.value(id, 0); }

    /// The clock of the arrival highlight (tests); none goes back to the system's. Affects
    /// editors made afterwards.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *makeCard(const QString &id);
    QWidget *makeRows(const QString &id);
    QWidget *makeHiddenZone(const QStringList &hidden);
    void bringBack(const QString &chosen);
    /// Marks where the hovering `payload` would land; none clears the mark.
    void setDropTarget(const std::optional<QString> &target, const QString &payload = {});
    /// Whether the row whose key is `key` draws its insertion line: hovered by its own kind.
    bool rowInsertion(const QString &key) const;
    bool dropOn(QObject *target, const QString &payload);
    void end(bool commit);

    AppState &m_app;
    QPointer<SidebarLayoutDraft> m_draft;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QPointer<QWidget> m_hiddenZone;
    QHash<QString, SidebarEditorCard *> m_cards;
    QHash<QObject *, QString> m_dropKeys;   ///< the hover marker of each drop target
    QHash<QObject *, QString> m_dragPayloads;
    std::optional<QString> m_dropTarget;
    QString m_dropPayload;
    QHash<QString, double> m_arrived;
    QHash<QString, std::shared_ptr<platform::Timer>> m_arrivalTimers;
    std::shared_ptr<platform::TimeSource> m_clock;
    bool m_tagsFolded = false;
    bool m_rebuildQueued = false;
    QPoint m_pressPosition;
    QPointer<QObject> m_pressed;
    DialogKeySensor *m_keys;
};

} // namespace wf
