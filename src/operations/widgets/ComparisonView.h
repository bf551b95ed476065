#pragma once

#include "model/FileItem.h"
#include "operations/FolderComparison.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;
class Breadcrumb;
class ComparisonBar;
class ComparisonListView;
class ComparisonRibbons;

/// Two panes of a window compared side by side: the comparison bar; a header with the two
/// panes' breadcrumbs; under a divider, the two lists with a gutter between them, across
/// which ribbons join the rows of one name.
///
/// It compares what each pane displays (its search and filters applied, so a hidden item
/// counts as absent) and compares again at the next turn after any change of either pane's
/// listing, location, filters or order; it never keeps a comparison of its own. Both panes
/// keep their state: a folder opened here moves its pane. GUI thread.
class ComparisonView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 42;
    static constexpr int kHeaderPadding = 8;
    static constexpr qreal kDividerOpacity = 0.4;

    ComparisonView(BrowserState *left, BrowserState *right, AppState *app, double gutter, QWidget *parent = nullptr);

    BrowserState *left() const;
    BrowserState *right() const;
    double gutter() const { return m_gutter; }

    /// Copies `urls` into the folder `destination` in the background and reloads `pane` once
    /// the copy is handed over; returns at once. Through the remote transfer when a server or
    /// device is on either side, else through the transfer queue (which leaves mail storage
    /// alone). Collisions, progress and errors are those operations' own.
    static void copyAcross(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> pane);

    /// Ends the comparison: the window shows its split panes again, at the next turn, with the
    /// comparison fading out over them in 0.18 s (ease in and out).
    void endComparison();
    /// Whether Done ended this comparison, so that its end is animated.
    bool endsAnimated() const { return m_endsAnimated; }
    /// What a double click on a row of a side's list does: a server or device item is the
    /// remote side's; a folder moves the pane into it; an archive is extracted beside itself
    /// (beeps in mail storage); any other file opens.
    void open(const FileItem &item, BrowserState *pane);

    /// The last comparison shown.
    const FolderComparison::Result &result() const { return m_result; }

    ComparisonBar *bar() const { return m_bar; }
    ComparisonListView *leftList() const { return m_leftList; }
    ComparisonListView *rightList() const { return m_rightList; }
    ComparisonRibbons *ribbons() const { return m_ribbons; }
    Breadcrumb *leftBreadcrumb() const { return m_leftCrumb; }
    Breadcrumb *rightBreadcrumb() const { return m_rightCrumb; }

private:
    void follow(BrowserState *pane);
    void scheduleCompare();
    void compareNow();

    QPointer<BrowserState> m_left;
    QPointer<BrowserState> m_right;
    QPointer<AppState> m_app;
    double m_gutter;
    FolderComparison::Result m_result;
    bool m_comparePending = false;
    bool m_endsAnimated = false;
    ComparisonBar *m_bar = nullptr;
    Breadcrumb *m_leftCrumb = nullptr;
    Breadcrumb *m_rightCrumb = nullptr;
    ComparisonListView *m_leftList = nullptr;
    ComparisonListView *m_rightList = nullptr;
    ComparisonRibbons *m_ribbons = nullptr;
};

} // namespace wf
