#pragma once

#include "inspect/ImageMetadata.h"
#include "model/FileItem.h"
#include "model/TagColor.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;

namespace wf {

class BrowserState;
class ThumbnailView;

/// The bar at the bottom of a pane in the rail layout that describes one selected item: its
/// thumbnail, name, a line of facts, its colour-tag dots, and Quick Look, Add to Shelf and Get
/// Info. It describes the first selected item in display order and follows the selection, the
/// listing and tag changes. Reading the item and its tags touches the disk, so both happen on
/// the user-initiated pool and land only while the bar still describes that URL. Without an
/// item it draws nothing and isEmpty() holds. GUI thread.
class CompactInfoBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 44;

    explicit CompactInfoBar(BrowserState *state, QWidget *parent = nullptr);
    ~CompactInfoBar() override;

    BrowserState *state() const { return m_state.data(); }
    /// The URL described (the answer of the last refresh asked for), and what was read of it.
    const std::optional<QUrl> &describedURL() const { return m_url; }
    const std::optional<FileItem> &item() const { return m_item; }
    const QList<TagColor> &tagColors() const { return m_tagColors; }
    const std::optional<ImageMetadata> &imageMetadata() const { return m_metadata; }
    bool isEmpty() const { return !m_item; }
    /// Whether the item or its tags are still being read for the described URL.
    bool isReading() const { return m_reading; }
    /// The name shown, and the line of facts under it.
    QString text() const;
    QString subtitle() const;
    /// Quick Look, Add to Shelf and Get Info, in that order.
    QList<QAbstractButton *> buttons() const { return m_buttons; }

    /// Describes `url` (none: nothing): the listing's own entry for it, else one read from the
    /// file; the tag dots are read in both cases.
    void refresh(const std::optional<QUrl> &url);
    /// Hands the pane's selected URLs in display order, or the described item's alone when
    /// nothing is selected, to the Shelf.
    void addToShelf();

Q_SIGNALS:
    /// isEmpty() changed: the host gives the bar its room, or takes it back.
    void emptyChanged();
    /// An item, its tags or its image size arrived.
    void contentChanged();

private:
    void followSelection();
    void itemsChanged();
    void reloadTagColors();
    void loadImageMetadata();
    void apply(std::optional<FileItem> item, QList<TagColor> tags);
    void sync();

    QPointer<BrowserState> m_state;
    std::optional<QUrl> m_url;
    std::optional<FileItem> m_item;
    QList<TagColor> m_tagColors;
    std::optional<ImageMetadata> m_metadata;
    qsizetype m_itemCount = 0;
    /// Raised by every refresh and item change: a read that comes back under an older
    /// number is dropped.
    quint64 m_generation = 0;
    bool m_reading = false;

    QWidget *m_content;
    ThumbnailView *m_thumbnail;
    QLabel *m_name;
    QLabel *m_subtitle;
    QWidget *m_dots;
    QList<QAbstractButton *> m_buttons;
};

} // namespace wf
