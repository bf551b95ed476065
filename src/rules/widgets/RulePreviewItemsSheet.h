#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "rules/FolderRule.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>

class QLabel;
class QListWidget;

namespace wf {

class GlassPillButton;

/// The items the rule being written would take today, one row each in the given order: the
/// icon, the name cut in the middle, the size (none for folders and unknown sizes) and where
/// the item would go ("→ Trash" in red, else in accent). A rename shows the names the pass
/// would really give, counters and " copy" names included, planned off the GUI thread ("→ …"
/// until then). Window-modal; "Done" or Return closes it. GUI thread.
class RulePreviewItemsSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 480;
    static constexpr int kIdealWidth = 640;
    static constexpr int kMaximumWidth = 760;
    static constexpr int kMinimumHeight = 360;
    static constexpr int kIdealHeight = 520;
    static constexpr int kMaximumHeight = 700;

    RulePreviewItemsSheet(const FolderRule &rule, const QList<FileItem> &items, QWidget *parent = nullptr);
    ~RulePreviewItemsSheet() override;

    QSize sizeHint() const override;

    QLabel *title() const { return m_title; }
    QListWidget *list() const { return m_list; }
    GlassPillButton *doneButton() const { return m_done; }
    /// The destination text of row `row` ("→ Trash") and its label.
    QString destinationText(int row) const;
    QLabel *destinationLabel(int row) const;
    /// Whether the rename plans have arrived (always, for other actions).
    bool hasPlans() const { return m_planned; }

Q_SIGNALS:
    void planned();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDestinations();

    FolderRule m_rule;
    QList<FileItem> m_items;
    QHash<QUrl, QString> m_newNames;
    bool m_planned = true;
    platform::CancelToken m_planning;
    QLabel *m_title;
    QListWidget *m_list;
    QList<QLabel *> m_destinations;
    QList<QLabel *> m_icons;
    GlassPillButton *m_done;
};

} // namespace wf
