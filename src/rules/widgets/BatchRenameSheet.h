#pragma once

#include "browser/PaneHost.h"
#include "rules/BatchRename.h"
#include "rules/BatchRenamePreview.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <QCoro/QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QSpinBox;

namespace wf {

class BatchRenamePreviewModel;
class CapsuleSegments;
class GlassPillButton;

/// The sheet that renames a pane's chosen items by one rule: the rule's options, a preview of
/// every old and new name with the names that cannot be given marked and why, and Rename,
/// which renames the whole batch as one undo step. A window-modal dialog of 480 × 560 that draws
/// its own header and footer.
///
/// The folders of the items are read once when the sheet opens, on the user-initiated pool
/// (every entry, hidden ones too, and whether the folder tells letter case apart); Rename waits
/// for them, everything else answers at once. Every edit recomputes the rows on the GUI thread.
/// Cancel and Escape reject; the end of a rename accepts, whatever happened. GUI thread.
class BatchRenameSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kSize{480, 560};

    explicit BatchRenameSheet(const BatchRenameRequest &request, QWidget *parent = nullptr);
    ~BatchRenameSheet() override;

    const BatchRenameRequest &request() const { return m_request; }
    const BatchRename::Options &options() const { return m_options; }
    /// What the controls edit; the controls and the preview follow.
    void setOptions(const BatchRename::Options &options);

    const QList<BatchRenamePreview::Row> &rows() const { return m_rows; }
    qsizetype conflictCount() const { return m_conflicts; }
    qsizetype changedCount() const { return m_changed; }
    /// Whether the items' folders are still being read.
    bool isReadingFolders() const { return m_reading; }
    bool isRenaming() const { return m_renaming; }
    /// Whether Rename may start: something changes, nothing conflicts, the folders are read and
    /// no rename runs.
    bool canRename() const;

    /// The Rename action: nothing unless canRename(). Renames the batch, registers its undo
    /// step or asks about a batch cut short, reloads the pane and closes the sheet.
    void apply();

    /// Reads the folders in place of BatchRenamePreview::read() (tests hold the snapshot back
    /// with it). Runs on the pool; empty restores the real one.
    using FolderReader = std::function<BatchRenamePreview::Folders(const QStringList &folders)>;
    static void setFolderReaderForTesting(FolderReader reader);

    QListView *previewList() const { return m_list; }
    GlassPillButton *renameButton() const { return m_rename; }
    GlassPillButton *cancelButton() const { return m_cancel; }
    QLabel *footerLabel() const { return m_footer; }

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend QCoro::Task<> runBatchRename(QPointer<BatchRenameSheet> sheet);

    QWidget *makeHeader();
    QWidget *makeBody();
    QWidget *makeFooter();
    void readFolders();
    void showMode();
    void fitModeControl();
    void recompute();
    void refreshFooter();
    void restyle();
    void setRenaming(bool renaming);

    BatchRenameRequest m_request;
    BatchRename::Options m_options;
    QList<BatchRenamePreview::Item> m_items;
    QHash<QString, QStringList> m_listedNames; ///< the pane's names by folder, for a folder it cannot read
    BatchRenamePreview::Folders m_folders;
    QList<BatchRenamePreview::Row> m_rows;
    qsizetype m_conflicts = 0;
    qsizetype m_changed = 0;
    bool m_reading = true;
    bool m_renaming = false;

    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QList<QLabel *> m_secondaryLabels;
    QWidget *m_modeHolder = nullptr;
    CapsuleSegments *m_mode = nullptr;
    QComboBox *m_modeMenu = nullptr;
    QWidget *m_replaceFields = nullptr;
    QWidget *m_addFields = nullptr;
    QWidget *m_sequenceFields = nullptr;
    QWidget *m_caseFields = nullptr;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QLineEdit *m_addText = nullptr;
    CapsuleSegments *m_addPosition = nullptr;
    QLineEdit *m_baseName = nullptr;
    QLineEdit *m_start = nullptr;
    QSpinBox *m_digits = nullptr;
    CapsuleSegments *m_sequencePosition = nullptr;
    CapsuleSegments *m_caseStyle = nullptr;
    QLabel *m_caption = nullptr;
    BatchRenamePreviewModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_warningSymbol = nullptr;
    QLabel *m_footer = nullptr;
    GlassPillButton *m_cancel = nullptr;
    GlassPillButton *m_rename = nullptr;
};

} // namespace wf
