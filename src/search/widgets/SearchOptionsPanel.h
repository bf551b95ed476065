#pragma once

#include "search/SearchOptions.h"
#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QPointer>

class QAbstractButton;
class QDateEdit;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CapsuleSegments;
class FilterChip;
class FlowLayout;
class KindTile;
class PillStyleButton;
class SettingsToggle;
class TagDotButton;
class TickSlider;

/// The Filters panel beside a pane's content: the scope, kinds and formats, the modification
/// period, the largest size, tags, and the switches for file contents and hidden items, with
/// Reset and "Save Search…". It holds no filter of its own: every control shows the pane's
/// search options and every change stores the whole record through the pane, which runs the
/// search again when it really changed. GUI thread only.
class SearchOptionsPanel : public SurfaceBackground
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 280;
    /// The size slider's positions and the upper limit of each in bytes; the last has none.
    static constexpr int sizeStops = 13;

    explicit SearchOptionsPanel(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

    /// The scopes the panel offers at a location: none on Home, two on a server or phone,
    /// three elsewhere. Pure.
    static QList<SearchOptions::Scope> scopeChoices(const QUrl &location);
    /// The upper limit of a slider position in bytes; none at the last.
    static std::optional<qint64> sizeStop(int position);
    /// The slider position showing the options' upper size bound: the nearest stop, the lower
    /// on a tie; no bound is the last. Pure.
    static int sizePosition(const SearchOptions &options);
    /// The options with the upper size bound of `position` and the lower bound kept: custom,
    /// or any when both ends are open. Pure.
    static SearchOptions withSizePosition(const SearchOptions &options, double position);
    /// The name "Save Search…" proposes: the trimmed query, else the token values joined by
    /// ", ". Pure.
    static QString proposedName(const QString &query, const SearchOptions &options);

    // Parts for tests and the pictures.
    CapsuleSegments *scopeSegments() const { return m_scope; }
    QList<KindTile *> kindTiles() const { return m_tiles; }
    QList<FilterChip *> formatChips() const { return m_formatChips; }
    QAbstractButton *formatButton() const { return m_formatButton; }
    QLineEdit *formatField() const { return m_formatField; }
    QList<FilterChip *> dateChips() const { return m_dateChips; }
    QDateEdit *fromPicker() const { return m_from; }
    QDateEdit *toPicker() const { return m_to; }
    TickSlider *sizeSlider() const { return m_slider; }
    QList<TagDotButton *> tagDots() const { return m_dots; }
    SettingsToggle *contentsSwitch() const { return m_contents; }
    SettingsToggle *hiddenSwitch() const { return m_hidden; }
    QWidget *countBadge() const { return m_badge; }
    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *resetButton() const { return m_reset; }
    QAbstractButton *saveButton() const;
    QWidget *footer() const { return m_footer; }

    /// Asks for a name and keeps the search among the saved searches in the sidebar.
    void saveSearch();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void store(const SearchOptions &options);
    void refresh();
    void rebuildScope();
    void rebuildFormats();
    void openFormatField(bool open);
    void commitFormats();
    void placeFooter();

    QPointer<BrowserState> m_state;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_scopeHolder = nullptr;
    CapsuleSegments *m_scope = nullptr;
    QList<SearchOptions::Scope> m_scopes;
    QList<KindTile *> m_tiles;
    QWidget *m_formats = nullptr;
    FlowLayout *m_formatFlow = nullptr;
    QList<FilterChip *> m_formatChips;
    QAbstractButton *m_formatButton = nullptr;
    QLineEdit *m_formatField = nullptr;
    QSet<QString> m_shownExtensions;
    QList<FilterChip *> m_dateChips;
    QWidget *m_dates = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLabel *m_sizeSummary = nullptr;
    TickSlider *m_slider = nullptr;
    QList<TagDotButton *> m_dots;
    SettingsToggle *m_contents = nullptr;
    SettingsToggle *m_hidden = nullptr;
    QWidget *m_badge = nullptr;
    QAbstractButton *m_close = nullptr;
    QAbstractButton *m_reset = nullptr;
    PillStyleButton *m_save = nullptr;
    QWidget *m_footer = nullptr;
    SearchOptions::DateFilter m_lastDate = SearchOptions::DateFilter::any;
    bool m_refreshing = false;
};

} // namespace wf
