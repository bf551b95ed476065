#pragma once

#include "ui/IslandNoticeService.h"
#include "ui/widgets/FloatingSurface.h"

#include <QtGui/QIcon>

class QHBoxLayout;
class QVBoxLayout;

namespace wf {

class DialogKeySensor;
class GlassPillButton;
class LineLimitedLabel;
class ToneBadge;

/// One item of a prompt's list: its 18 px icon, its name cut in the middle to fit, and a
/// detail to the right. GUI thread.
class IslandPromptRow : public QWidget
{
    Q_OBJECT
public:
    IslandPromptRow(const QIcon &icon, const QString &title, const std::optional<QString> &detail,
                    QWidget *parent = nullptr);

    /// The title as drawn at the present width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int titleWidth() const;

    QIcon m_icon;
    QString m_title;
    std::optional<QString> m_detail;
};

/// The line under a prompt's list, 11 px in the secondary colour on one line, starting under the
/// row titles. Its accessible name is its text. GUI thread.
class IslandPromptNote : public QWidget
{
    Q_OBJECT
public:
    explicit IslandPromptNote(const QString &text, QWidget *parent = nullptr);

    QString text() const;

private:
    LineLimitedLabel *m_label;
};

/// The card that puts the held question in front of the person: a badge in the prompt's tone,
/// the title (two lines at most) and subtitle (three, wrapped), a warning box that grows to show every
/// line, the asker's accessory, the items with their icons, the two buttons and an optional
/// link, on a 360 px wide panel of radius 26.
///
/// It draws; its buttons and Return and Escape (DialogKeySensor, in the card's own window)
/// run the prompt's handlers, which answer it. setPrompt() updates the card in place; the
/// bottom island calls it when the service's prompt changes. The card owns the accessory it
/// shows. GUI thread.
class IslandPromptCard : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    explicit IslandPromptCard(const IslandNoticeService::Prompt &prompt, QWidget *parent = nullptr);

    const IslandNoticeService::Prompt &prompt() const { return m_prompt; }
    void setPrompt(const IslandNoticeService::Prompt &prompt);

    /// The icon of an entry's file: the path cache's, else made (folders not resolved) and
    /// kept when it may be.
    static QIcon entryIcon(const QUrl &url);

    /// Where the warning's box is drawn; empty without a warning.
    QRect warningBoxRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void runPrimary();
    void runSecondary();
    void runLink();
    void fitHeight();
    void setEntries(const QList<IslandNoticeService::Entry> &entries, const std::optional<QString> &note);
    void setAccessory(QWidget *accessory);

    IslandNoticeService::Prompt m_prompt;
    ToneBadge *m_badge;
    LineLimitedLabel *m_title;
    LineLimitedLabel *m_subtitle;
    QHBoxLayout *m_warningRow;
    LineLimitedLabel *m_warning;
    QWidget *m_warningMark;
    QVBoxLayout *m_accessorySlot;
    QPointer<QWidget> m_accessory;
    QWidget *m_entries;
    QVBoxLayout *m_entryLayout;
    GlassPillButton *m_secondary = nullptr;
    GlassPillButton *m_primary = nullptr;
    QWidget *m_buttons;
    QWidget *m_link;
    DialogKeySensor *m_keys;
    bool m_fitting = false;
    bool m_built = false; ///< the entries were laid out once
};

} // namespace wf
