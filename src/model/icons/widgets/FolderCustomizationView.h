#pragma once

#include "model/TagColor.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;

namespace wf {

class CapsuleSegments;
class ColorSwatch;
class FolderGlyphGrid;
class FolderPreviewIcon;

/// The folder appearance picker: a 360 px floating panel in which a person gives one folder
/// its colour (its single colour tag), an emoji or a symbol (its glyph attribute), or takes
/// both away. Every choice is written at once; there is nothing to confirm.
///
/// From the top: the folder's icon and name, the colour swatches, the search field with the
/// Emoji/Symbols segments above a scrolling grid of glyphs, and "Remove customization".
/// A new view starts with no colour, in emoji mode, with an empty query and revision 0; when
/// first shown it selects the folder's colour tag (loadInitialColor()).
///
/// Each applied change raises revision(), redraws the icon and calls `onChange` (the opener
/// reloads its pane). A refused glyph write beeps and changes nothing. Tag writes go through
/// FileTags::editTags(), so they are recorded and can be undone; their own refusals are
/// FileTags' to report. Reads and writes are synchronous on the GUI thread, so open it only on
/// local folders. GUI thread.
class FolderCustomizationView : public MenuSurface
{
    Q_OBJECT
public:
    using TagColor = wf::TagColor;
    enum class Mode { emoji, symbols };

    static constexpr int kWidth = 360;
    static constexpr qreal kCornerRadius = 18;

    FolderCustomizationView(const QUrl &url, std::function<void()> onChange, QWidget *parent = nullptr);
    ~FolderCustomizationView() override;

    /// The segment title and raw value of a mode: "Emoji" or "Symbols".
    static QString rawValue(Mode mode);

    QUrl url() const { return m_url; }
    std::optional<TagColor> color() const { return m_color; }
    Mode mode() const { return m_mode; }
    QString query() const { return m_query; }
    int revision() const { return m_revision; }

    /// What the grid shows: every emoji (the query does not filter them), or the symbols
    /// that contain the trimmed, lower-cased query.
    QStringList items() const;

    /// Another mode empties the query.
    void setMode(Mode mode);
    void setQuery(const QString &query);

    /// Leaves exactly `color` as the folder's colour tag (none: no colour tag), as one
    /// recorded tag edit; other tags and the glyph stay.
    void applyColor(std::optional<TagColor> color);
    /// Writes a grid entry as the folder's glyph: a symbol in symbols mode, else an emoji.
    void apply(const QString &entry);
    /// Return in the search field: in emoji mode the trimmed query, whatever it holds, becomes
    /// the folder's emoji and the field empties. Nothing in symbols mode or for blank text.
    void submitQuery();
    /// Removes the glyph attribute (an absent one counts as removed), then every colour tag,
    /// even when the attribute could not be removed.
    void removeCustomization();
    /// Selects the folder's colour tag: none, its only one, or the first of several in the
    /// colours' order (the one its icon is tinted with).
    void loadInitialColor();

    /// Toggles off each colour tag the folder carries.
    static void removeColorTags(const QUrl &url);

Q_SIGNALS:
    /// After every applied change, once revision() has risen.
    void revisionChanged(int revision);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeColorRow();
    QWidget *makeGlyphSection();
    QWidget *makeRemoveButton();
    void showSelectedColor();
    void changed();
    void refreshItems();

    QUrl m_url;
    std::function<void()> m_onChange;
    std::optional<TagColor> m_color;
    Mode m_mode = Mode::emoji;
    QString m_query;
    int m_revision = 0;
    bool m_initialColorLoaded = false;

    FolderPreviewIcon *m_preview = nullptr;
    QList<ColorSwatch *> m_swatches;
    QLineEdit *m_field = nullptr;
    CapsuleSegments *m_modeControl = nullptr;
    QScrollArea *m_scroller = nullptr;
    FolderGlyphGrid *m_grid = nullptr;
};

} // namespace wf
