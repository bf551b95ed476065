#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QPushButton;

namespace wf {

/// The receipt under an unfolded row of an offload or an import: its seal (or triangle), counts
/// and verdict, "Export PDF…" ("activity.receipt.export"), its facts on at most two lines, and
/// one line per copy (the place's icon, display name and place, the path as tooltip).
/// "activity.receipt". GUI thread.
class ActivityReceiptView : public QWidget
{
    Q_OBJECT
public:
    ActivityReceiptView(ActivityEntry entry, ActivityReceipt receipt, QWidget *parent = nullptr);

    QPushButton *exportButton() const { return m_export; }
    /// The texts as the view lays them out, top to bottom (tests).
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActivityEntry m_entry;
    QPushButton *m_export;
};

/// The files of an unfolded row: a header ("From …"), the first 5 files (50 after "Show all %1",
/// "activity.showAll"), then "%n more" past 50. Each line: the item's icon, its name cut in the
/// middle, its detail and its outcome or size. "activity.files". GUI thread.
class ActivityFilesTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFolded = 5;
    static constexpr int kShown = 50;
    static constexpr int kLineHeight = 22;

    ActivityFilesTable(ActivityEntry entry, std::optional<QUrl> now, bool outcomes, QWidget *parent = nullptr);

    bool showsAll() const { return m_showsAll; }
    void showAll();
    /// The file lines as "name | detail | status" (tests).
    QStringList lineTexts() const;
    /// The header and footer texts, empty when there is none.
    QString headerText() const;
    QString footerText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    ActivityEntry m_entry;
    std::optional<QUrl> m_now;
    bool m_outcomes;
    bool m_showsAll = false;
};

} // namespace wf
