#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// One name of a result's path that opens its folder: secondary text, primary under the
/// pointer, no bezel. GUI thread.
class CrumbButton : public QAbstractButton
{
    Q_OBJECT
public:
    CrumbButton(const QString &name, QWidget *parent);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

/// Where one selected search result lives, as a line of crumbs from a natural top (the home
/// folder, a volume's mount folder or "/") down to the item: all of them when they fit, else
/// "…" and the last three, else "…" and the last one. A crumb opens its folder in the pane;
/// the item's own crumb opens the folder holding it with the item selected (a folder opens
/// itself). GUI thread.
class ResultPathBar : public QWidget
{
    Q_OBJECT
public:
    struct Crumb {
        int id = 0;    ///< position, 0 at the top
        QString name;
        QUrl url;
        friend bool operator==(const Crumb &, const Crumb &) = default;
    };
    /// Which of the three lines is shown.
    enum class Row { all, lastThree, lastOne };

    static constexpr int maxCrumbs = 61;

    ResultPathBar(const QUrl &url, BrowserState *state, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    const QList<Crumb> &crumbs() const { return m_crumbs; }
    /// The line that fits the bar's width now.
    Row row() const;
    /// The crumbs shown, in order.
    QList<CrumbButton *> shownButtons() const;

    /// The crumbs of `url` for a home folder as written and as resolved: up from the item to
    /// the first crumb root or "/", at most 61. Pure apart from naming "/" (rootVolumeTitle()).
    static QList<Crumb> crumbs(const QUrl &url, const QString &home, const QString &resolvedHome);
    /// The home folder with its links resolved, worked out once per run.
    static QString resolvedHome();
    /// Whether `url` is where the crumbs stop: the home folder, as written or resolved, or a
    /// volume's mount folder. Never for a remote URL.
    static bool isCrumbRoot(const QUrl &url, const QString &home, const QString &resolvedHome);
    /// The top crumb's name: its last component, at "/" the root's label for a file URL and the
    /// host (an IPv6 host in brackets) or "/" for a remote one.
    static QString rootName(const QUrl &url);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void open(const Crumb &crumb);
    void layOut();
    int rowWidth(Row row) const;
    QList<int> rowCrumbs(Row row) const;

    QUrl m_url;
    QPointer<BrowserState> m_state;
    QList<Crumb> m_crumbs;
    QList<CrumbButton *> m_buttons;
    bool m_ellipsis = false;
    QList<int> m_separators; ///< x of each separator drawn
};

} // namespace wf
