#pragma once

#include "model/FileItem.h"
#include "rules/widgets/RuleCheckRow.h"

#include <QtCore/QList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace wf {

/// The tag picker: a search field ("Search or create a tag") that has the focus when shown,
/// over a list at most 220 high of the seven colour tags and the tags of `folderItems`,
/// filtered by the query, led by a "Create “…”" row when the query names no listed tag. A
/// click on a row, or Return in the field, calls `onPick` with one name; the query stays. Down
/// and Up move between the field and the rows. GUI thread.
class RuleTagPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListHeight = 220;

    RuleTagPicker(const QString &selected, QList<FileItem> folderItems, std::function<void(const QString &)> onPick,
                  QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_field; }
    /// The rows shown, in order, the create row first when there is one.
    QList<RuleCheckRow *> rows() const { return m_rows; }
    /// The name chosen now: its row is checked.
    void setSelected(const QString &selected);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void pick(const QString &name);

    QString m_selected;
    QList<FileItem> m_items;
    std::function<void(const QString &)> m_onPick;
    QLineEdit *m_field;
    QWidget *m_searchRow;
    QScrollArea *m_scroller;
    QWidget *m_list;
    QVBoxLayout *m_column;
    QList<RuleCheckRow *> m_rows;
};

} // namespace wf
