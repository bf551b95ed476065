#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CapacityBar;
class CapacityLegend;
class DiskMapView;
class PermissionBanner;
class SpaceReviewSheet;
class SuggestionsSection;
class VolumeHeader;
struct SpaceSuggestion;

/// The Free Up Space page of a pane: the selected volume's header, a banner when the last
/// check could not read folders of the person's own, the capacity bar and its legend, and
/// below them the suggestions or, while the pane asks for it, the disk map. Each time it
/// appears (and when another volume is chosen) it lists the volumes again, reads the cache
/// and checks the volume, unless a check runs or the last one is under 15 minutes old (then
/// it only drops suggested files that went). GUI thread.
class FreeUpSpaceView : public QWidget
{
    Q_OBJECT
public:
    explicit FreeUpSpaceView(BrowserState *state, QWidget *parent = nullptr);
    ~FreeUpSpaceView() override;

    BrowserState *state() const { return m_state; }

    /// The refresh of an appearance: volumes, the low-space notice's flag, the cache, then a
    /// check, a prune or nothing.
    void refreshIfStale();
    /// Opens the review sheet for `card`.
    void review(const SpaceSuggestion &card);

    // What shows, for tests.
    VolumeHeader *header() const { return m_header; }
    PermissionBanner *banner() const { return m_banner; }
    /// "%n system folders could not be read", or "" when it does not show.
    QString systemFoldersText() const;
    QPushButton *backLink() const { return m_back; }
    /// The header's top padding: 10 under the back link, else 22.
    int headerTopPadding() const;
    CapacityBar *capacityBar() const { return m_bar; }
    CapacityLegend *legend() const { return m_legend; }
    SuggestionsSection *suggestions() const { return m_section; }
    DiskMapView *diskMap() const { return m_map; }
    /// The review sheet on show, if any.
    SpaceReviewSheet *reviewSheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void showBackLink();
    void showMapOrSuggestions();
    void fullDiskAccessChanged(bool granted);
    void decideRefresh();

    QPointer<BrowserState> m_state;
    QVBoxLayout *m_column;
    QWidget *m_backRow;
    QPushButton *m_back;
    VolumeHeader *m_header;
    QWidget *m_bannerRow;
    PermissionBanner *m_banner;
    QLabel *m_systemFolders;
    CapacityBar *m_bar;
    CapacityLegend *m_legend;
    QScrollArea *m_scroller;
    SuggestionsSection *m_section;
    DiskMapView *m_map = nullptr;
    bool m_awaitsCache = false;
    QPointer<QWidget> m_sheet;
};

} // namespace wf
