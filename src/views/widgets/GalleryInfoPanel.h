#pragma once

#include "model/FileItem.h"
#include "platform/MimeApplications.h"
#include "ui/widgets/SurfaceBackground.h"
#include "views/GalleryInfoRules.h"

#include <QtCore/QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class AddTagMenu;
class GalleryActionBar;
class BrowserState;
class GalleryPreview;
class GroupedRows;
class SectionHeader;

/// The gallery's panel about the shown item, on a sidebar surface: its picture at the top
/// (made anew for each item), then a scrolling column of the
/// name header (icon, name, kind, size and provenance chips), the sync strip when one applies,
/// Information (with Show All, which stays as set from item to item), Origin for items that are
/// not local files, Tags, a Note kept per path, and Open With when applications are known.
/// A colour toggle reads the file's tags again first, so a tag another program added is kept;
/// the panel reads them again whenever "Wrenfold.fileTagsDidChange" names its item. The facts
/// load once per "path#modification time": the tags (utility pool), image facts (size, colour
/// model and profile), a local folder's figures and a local item's applications (utility pool);
/// a load that another item overtook writes nothing. GUI thread.
class GalleryInfoPanel : public SurfaceBackground
{
    Q_OBJECT
public:
    GalleryInfoPanel(const FileItem &item, BrowserState *state, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    /// Shows another item (or a new version of it); `showMore` stays.
    void setItem(const FileItem &item);

    // The panel's state, in its declared order.
    const QString &nameDraft() const { return m_nameDraft; }
    const QStringList &tagNames() const { return m_tagNames; }
    const QString &noteDraft() const { return m_noteDraft; }
    bool showMore() const { return m_showMore; }
    void setShowMore(bool showMore);
    const GalleryInfoRules::Facts &facts() const { return m_facts; }
    const QList<platform::DesktopApplication> &apps() const { return m_apps; }
    /// What the loader found; the sections follow.
    void setFacts(const GalleryInfoRules::Facts &facts);
    void setApps(const QList<platform::DesktopApplication> &apps);

    /// Toggles a colour tag on the item's file and reloads the pane.
    void toggleTag(TagColor color);
    /// Stores the note as typed (the field calls it on every change).
    void setNoteDraft(const QString &text);
    /// Renames the item to what the name field holds (Return, or the field losing the keyboard
    /// while the pane renames this item): the pane's rename ends first; a name that changes
    /// nothing, or an item that may not be renamed, restores the field without a beep; a
    /// failure beeps once and restores it; success selects the new URL and reloads the pane.
    void commitRename();
    /// Escape: the display name back, and the pane's rename ended.
    void cancelRename();

    // The pieces on show, for tests.
    GroupedRows *informationRows() const { return m_information; }
    GroupedRows *originRows() const { return m_origin; }
    SectionHeader *informationHeader() const { return m_informationHeader; }
    AddTagMenu *addTagMenu() const { return m_addTag; }
    QLineEdit *nameField() const { return m_nameField; }
    QPlainTextEdit *noteField() const { return m_noteField; }
    QWidget *syncStrip() const { return m_syncStrip; }
    QWidget *openWithSection() const { return m_openWith; }
    QStringList factChips() const;
    GalleryPreview *preview() const { return m_preview; }
    GalleryActionBar *actionBar() const { return m_actions; }
    /// Loads started for the item's identity "path#modification time" (tests).
    int loadsStarted() const { return m_loads; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void renamingChanged();
    void rebuildInformation();
    void rebuildTags();
    void readTags();
    void load();
    QString identity() const;

    FileItem m_item;
    QPointer<BrowserState> m_state;
    QString m_nameDraft;
    QStringList m_tagNames;
    QString m_noteDraft;
    bool m_showMore = false;
    GalleryInfoRules::Facts m_facts;
    QList<platform::DesktopApplication> m_apps;

    QString m_loadedIdentity;
    int m_loads = 0;
    int m_tagsRead = 0; ///< reads of the file's tags on a notice, so a slower earlier read yields
    GalleryPreview *m_preview = nullptr;
    GalleryActionBar *m_actions = nullptr;
    QVBoxLayout *m_previewSlot = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLineEdit *m_nameField = nullptr;
    QWidget *m_facts_row = nullptr;
    QWidget *m_syncStrip = nullptr;
    SectionHeader *m_informationHeader = nullptr;
    GroupedRows *m_information = nullptr;
    QVBoxLayout *m_informationSlot = nullptr;
    GroupedRows *m_origin = nullptr;
    QWidget *m_tags = nullptr;
    AddTagMenu *m_addTag = nullptr;
    QPlainTextEdit *m_noteField = nullptr;
    QWidget *m_openWith = nullptr;
};

} // namespace wf
