#pragma once

#include "window/BrowserHeaderTexts.h"
#include "window/ColumnListing.h"
#include "window/TrashMeasurement.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace wf {

class BrowserState;
class EmptyTrashButton;
class ExtractArchiveButton;
class TrashSpaceStrip;

/// The pane header above a listing. Its form follows BrowserHeaderTexts::form(): the inline
/// row (title and count, for the chips bar), a connected device's DeviceHeader, a camera
/// card's CardHeader, nothing (compact chrome, or full chrome with
/// "Wrenfold.settings.compactHeader" on; it then takes no room), or the standard header: the
/// side mark (server, or "This Computer" on the local side of a server pane), the title, the
/// summary or the archive line, and at the end Empty Trash in the home Trash or Extract All
/// inside an archive; under the row, in the home Trash in full chrome, the TrashSpaceStrip.
///
/// Its host keeps showing or hiding it (mini layout, tree beside); it reads the pane's chrome
/// from the environment and the setting itself. The standard header is narrow below 540 px
/// (narrowChanged() only when that changes), and while it shows the home Trash each change of
/// the Trash's item count, and its arrival, starts one measurement of every Trash folder.
/// GUI thread.
class BrowserHeader : public QWidget
{
    Q_OBJECT
public:
    using Form = BrowserHeaderTexts::Form;

    /// The header of `state`; `isInline` for the chips bar's row. With a `columnListing`
    /// (columns mode) the count and date are the listing's, else the pane's.
    BrowserHeader(BrowserState *state, bool isInline, std::optional<ColumnListing> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    bool isInline() const { return m_inline; }
    const std::optional<ColumnListing> &columnListing() const { return m_columnListing; }
    void setColumnListing(const std::optional<ColumnListing> &listing);

    /// "Empty", "1 item" or "N items", N in the person's locale.
    static QString countText(int count) { return BrowserHeaderTexts::countText(count); }
    QString title() const;
    /// The count text shown now (the search's count while results are shown); none while the
    /// first listing of the folder is read.
    QString shownCountText() const;
    Form form() const { return m_form; }
    bool narrow() const { return m_narrow; }
    /// The form's own widget: the standard or inline block, a DeviceHeader, a CardHeader; none
    /// for no header.
    QWidget *body() const { return m_body; }

    /// A bold title alone, with the standard header's paddings: what the device and camera card
    /// headers show until they are built.
    static void layOutTitleOnly(QWidget *header, const QString &title);
    /// Calls `refresh` while `context` lives whenever what picks the header's form (and the
    /// chips bar's layout) may have changed apart from the pane's own signals: the archive
    /// trail found for `state`, "Wrenfold.settings.compactHeader", the connected devices.
    static void followFormFacts(QObject *context, BrowserState *state, const std::function<void()> &refresh);

Q_SIGNALS:
    void narrowChanged(bool narrow);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// What decides the widgets of the body; a change rebuilds it.
    struct Shape {
        Form form = Form::none;
        PaneChrome chrome = PaneChrome::full;
        QUrl url;
        bool trash = false;
        bool archive = false;
        bool extract = false;
        std::optional<QString> server;
        bool localMark = false;
        friend bool operator==(const Shape &, const Shape &) = default;
    };

    Shape shape() const;
    void refresh();
    void rebuild(const Shape &shape);
    void applyTexts();
    void applyNarrow();
    void measureTrashWhenItChanged();
    QHBoxLayout *makeTitleRow(const Shape &shape, bool isInline, QWidget *body);
    QWidget *makeStandard(const Shape &shape);
    QWidget *makeInline(const Shape &shape);
    QWidget *makeSideMark(const Shape &shape, bool small, QWidget *parent);
    QWidget *makeArchiveLine(QWidget *parent);

    QPointer<BrowserState> m_state;
    bool m_inline = false;
    std::optional<ColumnListing> m_columnListing;
    bool m_narrow = false;
    Form m_form = Form::none;
    std::optional<Shape> m_shape;
    TrashMeasurement m_trashMeasurement;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;     // the summary, or the count of the inline row
    QLabel *m_archiveText = nullptr;
    QWidget *m_archiveLine = nullptr;
    EmptyTrashButton *m_emptyTrash = nullptr;
    ExtractArchiveButton *m_extract = nullptr;
    TrashSpaceStrip *m_strip = nullptr;
};

} // namespace wf
