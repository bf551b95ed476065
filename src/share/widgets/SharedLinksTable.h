#pragma once

#include "share/ShareRecords.h"

#include <QtWidgets/QTableView>

#include <functional>
#include <memory>

class QMenu;

namespace wf {

class SharedLinksModel;

/// The table of the Links You Sent page: one row per link in the order it is given, columns
/// Name, Link, Expires and Downloads, the headers not sorting. Its selection and the page's go
/// both ways without a loop: a row the person picks is reported through `selectionChanged`,
/// and a selection the page sets selects its row without being reported back. A secondary
/// click (or the Menu key) makes the row under it the selection and offers Copy Link, Open
/// Page and Revoke, enabled only for an active link; a double click on an active link copies
/// it. GUI thread.
class SharedLinksTable : public QTableView
{
    Q_OBJECT
public:
    /// What the page does for a link.
    struct Actions {
        std::function<void(const ShareSummary &)> copy;
        std::function<void(const ShareSummary &)> open;
        std::function<void(const ShareSummary &)> revoke;
    };

    explicit SharedLinksTable(QWidget *parent = nullptr);
    ~SharedLinksTable() override;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    SharedLinksModel *linksModel() const { return m_model; }

    /// The rows; the model is reset only when some field of some link changed.
    void setLinks(const QList<ShareSummary> &links);
    /// The page's selection: selects the first row of that id, or none, and is never reported
    /// back. An id not listed clears the row selection and is kept by the page.
    void setSelectedId(const QString &id);

    /// Row height, icon side and font size from "Wrenfold.settings.iconScale" (72 when unset).
    void setIconScale(double scale);
    int iconSide() const { return m_iconSide; }
    int baseFontSize() const { return m_fontSize; }

    /// The context menu of a row, which first becomes the selection; none for no row.
    std::unique_ptr<QMenu> menuForRow(int row);

Q_SIGNALS:
    /// The person selected a row (the link's id) or none (empty).
    void selectionChanged(const QString &id);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rowsSelected();
    void fitNameColumn();

    SharedLinksModel *m_model;
    Actions m_actions;
    /// Set only while the table changes its own selection for the page.
    bool m_syncingSelection = false;
    int m_iconSide = 18;
    int m_fontSize = 13;
};

} // namespace wf
