/*
 * Builds the gallery's side panel from the shown item and fills it in as background reads finish.
 * setItem() either refreshes the tags of an unchanged file in place or resets the panel's state,
 * draws it with rebuild() and starts load(). The widgets in the scrolled column are disposable:
 * what must outlive them (drafts, tags, facts, applications, the Show All state) is kept in
 * members, and rebuild() reads it back. load() runs as a coroutine that checks after each wait
 * that the panel still exists and still shows the same identity before it writes. Renaming is
 * shared with BrowserState through renamingURL, which is cleared before the name field gives up
 * focus, so that a rename is not committed twice.
 */
#include "views/widgets/GalleryInfoPanel.h"

#include "browser/BrowserState.h"
#include "model/SystemColors.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "platform/ByteCountFormatter.h"
#include "platform/NotificationCenter.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FlowLayout.h"
#include "views/widgets/GalleryPanelComponents.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "inspect/ImageMetadata.h"
#include "model/icons/FolderStats.h"
#include "platform/ThreadPools.h"
#include "views/GalleryActions.h"
#include "views/widgets/GalleryActionBar.h"
#include "views/widgets/GalleryPreview.h"
#include "window/OpenWithService.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QtCore/QDir>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Upper limit of Open With rows: with 7 applications the first 5 are listed, with 3 all of them.
constexpr int kOpenWithRows = 5;
constexpr int kShowMoreDuration = 180; ///< ms

constexpr int kShortestChip = 44; ///< px a cut chip keeps: "Pla…" still reads as a word

/// A fact chip that gives up width before the others do: in a panel narrower than the whole
/// row its text ends in "…", and the tooltip holds the whole text, rather than the row running
/// past the panel's edge and cutting the last chip in half.
class FactChip : public QLabel
{
public:
    // The label's own text may later be a cut form, so the whole text is kept in m_full and
    // measured from there.
    FactChip(const QString &text, QWidget *parent)
        : QLabel(text, parent)
        , m_full(text)
    {
        // factChips() sees chips as plain QLabels and reads the uncut text from this property; a
        // chip without it is read by its text().
        setProperty("fullText", text);
    }
    // The width for the whole text, whatever is shown now. With 14 px of padding and a full text
    // of 120 px, a label cut to 66 px of text hints 80, and 80 − 66 + 120 gives 134, the same as
    // uncut. If the hint shrank with the cut text, the chip would never ask for its full width
    // again when the panel widens.
    QSize sizeHint() const override
    {
        const QSize shown = QLabel::sizeHint();
        return {shown.width() - fontMetrics().horizontalAdvance(text()) + fontMetrics().horizontalAdvance(m_full), shown.height()};
    }
    // A chip whose whole text needs less than kShortestChip keeps its own width as the minimum: 30
    // px stays 30, while 134 px may shrink to 44.
    QSize minimumSizeHint() const override { return {std::min(sizeHint().width(), kShortestChip), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // QLabel lays itself out for the new size first; the text is chosen afterwards.
        QLabel::resizeEvent(event);
        // What the label adds around its text (style sheet padding and margins), found as its hint
        // less the width of the text shown now. It must be taken before setText() changes that
        // text.
        const int padding = QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(text());
        // At full width the whole text returns. Otherwise the text gets the width less the
        // padding: a chip of 80 px with 14 px of padding cuts its text to 66 px.
        const QString shown =
            width() >= sizeHint().width() ? m_full : fontMetrics().elidedText(m_full, Qt::ElideRight, width() - padding);
        // Setting a text asks the layout for a new pass, which can resize the chip again. Stopping
        // at an unchanged text, together with a hint that does not depend on the cut, lets this
        // settle.
        if (shown == text())
            return;
        setText(shown);
        // Only a cut chip has a tooltip; an empty one clears what an earlier cut left behind.
        setToolTip(shown == m_full ? QString() : m_full);
    }

private:
    QString m_full;
};

// With `mayShorten` the chip gives way in a narrow row; without it the chip is a plain label that
// keeps its text whole.
QLabel *factChip(const QString &text, QWidget *parent, bool mayShorten = false)
{
    QLabel *chip = mayShorten ? new FactChip(text, parent) : new QLabel(text, parent);
    // factChips() finds the chips by this name, so the two must change together.
    chip->setObjectName(QStringLiteral("galleryFactChip"));
    chip->setFont(controlFont(10.5, QFont::DemiBold));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 2px 7px; }")
                            .arg(ControlColors::withOpacity(ControlColors::primary(), 0.08).name(QColor::HexArgb)));
    return chip;
}

// Stacks a header over its body in one widget. The layout reparents both to the box, so callers
// may pass a header without a parent, and deleting the box deletes all of it.
QWidget *section(SectionHeader *header, QWidget *body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(body);
    return box;
}

} // namespace

// m_item already holds `item` when setItem() runs at the end, so it is the null m_content that
// sends that first call down the full path. The preview slot and the scroll area must exist by
// then, as setItem() fills both.
GalleryInfoPanel::GalleryInfoPanel(const FileItem &item, BrowserState *state, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_item(item)
    , m_state(state)
{
    setObjectName(QStringLiteral("galleryInfoPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The picture's slot lies outside the scroll area, so the picture stays in place while the
    // column scrolls.
    m_previewSlot = new QVBoxLayout;
    m_previewSlot->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(m_previewSlot);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    platform::NotificationCenter::shared().addObserver(QString(kFileTagsDidChange), this, [this](const platform::Notification &notice) {
        // Only a notice naming this item's file: others, and notices without a URL, are not ours.
        if (notice.object.toUrl() == m_item.url && !m_item.url.isEmpty())
            readTags();
    });
    if (state)
        connect(state, &BrowserState::renamingURLChanged, this, &GalleryInfoPanel::renamingChanged);
    setItem(item);
}

// Takes the short path when URL, modification date, size and kind are all unchanged, and otherwise
// starts afresh. The name and note drafts are replaced only on the full path.
void GalleryInfoPanel::setItem(const FileItem &item)
{
    // The same file listed again (a tag change, a reload): its tags follow, and what is being
    // typed or an open tag popup stays.
    if (m_content && item.url == m_item.url && item.modifiedDate == m_item.modifiedDate && item.size == m_item.size
        && item.isDirectory == m_item.isDirectory) {
        // Still stored, since the new listing may differ in fields that are not compared above,
        // such as its tag names.
        m_item = item;
        m_tagNames = item.tagNames ? *item.tagNames : QStringList();
        rebuildTags();
        if (identity() != m_loadedIdentity)
            load();
        return;
    }
    // A rename of the item shown before ends with it, or every key would keep going to a field
    // that no longer shows.
    if (m_state && m_state->renamingURL() && *m_state->renamingURL() == m_item.url && m_item.url != item.url)
        m_state->setRenamingURL(std::nullopt);
    // Replaced only after the rename check above, which needs the URL of the item shown before.
    m_item = item;
    m_nameDraft = item.displayName();
    m_tagNames = item.tagNames ? *item.tagNames : QStringList();
    m_noteDraft = item.url.isLocalFile() ? GalleryNotes::note(item.url.toLocalFile()) : QString();
    // Facts and applications of the previous item go at once, so the new item never shows them
    // while its own are being read.
    m_facts = {};
    m_facts.home = QDir::homePath();
    m_apps.clear();
    // A fresh picture for each item: its icon shows until its own picture comes.
    delete m_preview;
    m_preview = new GalleryPreview(this);
    m_preview->setFixedHeight(240);
    m_previewSlot->addWidget(m_preview);
    m_preview->setItem(item);
    // The widgets come before the load: a QCoro task starts running inside the call, and its
    // results are written into the sections built here.
    rebuild();
    load();
}

QString GalleryInfoPanel::identity() const
{
    return GalleryPreview::loadIdentity(m_item);
}

// Reads in stages, one after another: tags, image facts, a folder's figures, then applications.
// Each stage shows its result as it comes, so a folder's applications appear only after its count
// is done. Items that are not local stop after the image facts.
void GalleryInfoPanel::load()
{
    // Recorded at the start, not the end, so that a repeated setItem() for the same file does not
    // start a second load while this one runs.
    m_loadedIdentity = identity();
    ++m_loads;
    // Everything the task needs is passed as an argument, because arguments are copied into the
    // coroutine's frame and outlive each wait, whereas captures would die with this temporary
    // lambda. The QPointer turns null if the panel is deleted meanwhile.
    [](QPointer<GalleryInfoPanel> panel, QString identity, FileItem item) -> QCoro::Task<> {
        // False once the panel is gone or shows another identity. It must be asked after every
        // wait and before `panel` is used.
        const auto current = [&] { return panel && panel->identity() == identity; };
        if (item.url.isLocalFile()) {
            // If this is 2 and a notice makes readTags() raise it to 3 while the pool is reading,
            // the pool's tags are dropped as the older ones.
            const int readsBefore = panel->m_tagsRead;
            QFuture<QStringList> tags = platform::ThreadPools::run(platform::ThreadPools::utility(), [url = item.url] { return FileTags::tagNames(url); });
            // Waiting on a void view of the future only waits for its end; resultCount() then
            // tells whether there is a result to take, as a future can finish without one. The
            // later stages do the same.
            QFuture<void> tagsRead(tags);
            co_await tagsRead;
            if (!current())
                co_return;
            // Tags read since (a notice after a write) are newer than these.
            if (tags.resultCount() && panel->m_tagsRead == readsBefore) {
                panel->m_tagNames = tags.result();
                panel->rebuildTags();
            }
        }
        QFuture<std::optional<ImageMetadata>> metadata = ImageMetadata::load(item);
        QFuture<void> metadataRead(metadata);
        co_await metadataRead;
        if (!current())
            co_return;
        // Starts from the panel's present facts and changes only the image fields, so the home
        // path and whatever else is set survive setFacts().
        GalleryInfoRules::Facts facts = panel->m_facts;
        if (const std::optional<ImageMetadata> image = metadata.resultCount() ? metadata.result() : std::nullopt) {
            // An empty size leaves the dimensions as they were rather than showing a zero size.
            if (const QSize shown = image->shownSize(); !shown.isEmpty())
                facts.dimensions = shown;
            facts.colorSpace = image->colorSpace;
            facts.colorProfile = image->colorProfile;
        }
        panel->setFacts(facts);
        if (!item.url.isLocalFile())
            co_return;
        if (item.isDirectory) {
            QFuture<FolderStats> counting = platform::ThreadPools::run(platform::ThreadPools::utility(), [url = item.url] { return FolderStats::compute(url); });
            QFuture<void> counted(counting);
            co_await counted;
            // A slow count of a folder shown before never lands on the next item.
            if (!current())
                co_return;
            if (counting.resultCount()) {
                // Taken afresh after the wait, so that facts set during the count are kept.
                facts = panel->m_facts;
                facts.folderItems = counting.result().itemCount;
                facts.folderBytes = counting.result().totalSize;
                panel->setFacts(facts);
            }
        }
        QFuture<QList<OpenWithService::App>> finding = platform::ThreadPools::run(
            platform::ThreadPools::utility(), [url = item.url, folder = item.isDirectory] { return OpenWithService::apps(url, folder); });
        QFuture<void> found(finding);
        co_await found;
        if (!current())
            co_return;
        // An empty list is not passed on: the section is absent without applications anyway, and
        // setApps() would rebuild the whole column for nothing.
        if (finding.resultCount() && !finding.result().isEmpty())
            panel->setApps(finding.result());
    }(this, m_loadedIdentity, m_item);
}

void GalleryInfoPanel::setShowMore(bool showMore)
{
    if (m_showMore == showMore)
        return;
    m_showMore = showMore;
    // Measured before the rebuild, which deletes these rows and makes new ones.
    const int before = m_information ? m_information->height() : 0;
    rebuildInformation();
    if (!m_information || !isVisible())
        return;
    // The section opens and closes over 0.18 s rather than jumping.
    auto *growing = new QPropertyAnimation(m_information, "maximumHeight", m_information);
    growing->setDuration(kShowMoreDuration);
    growing->setEasingCurve(QEasingCurve::InOutQuad);
    growing->setStartValue(before);
    growing->setEndValue(m_information->sizeHint().height());
    // Lifts the height limit again; otherwise the rows would stay capped at the last animated
    // height and could not grow with later content.
    connect(growing, &QPropertyAnimation::finished, m_information, [rows = m_information] { rows->setMaximumHeight(QWIDGETSIZE_MAX); });
    growing->start(QAbstractAnimation::DeleteWhenStopped);
}

void GalleryInfoPanel::setFacts(const GalleryInfoRules::Facts &facts)
{
    m_facts = facts;
    rebuildInformation();
}

void GalleryInfoPanel::setApps(const QList<platform::DesktopApplication> &apps)
{
    // Open With belongs to the column itself, so the whole column is built again; the name and
    // note fields get their text back from the drafts.
    m_apps = apps;
    rebuild();
}

QStringList GalleryInfoPanel::factChips() const
{
    QStringList texts;
    if (m_facts_row)
        for (const QLabel *chip : m_facts_row->findChildren<QLabel *>(QStringLiteral("galleryFactChip")))
            texts.append(chip->property("fullText").isValid() ? chip->property("fullText").toString() : chip->text());
    return texts;
}

// Replaces the whole scrolled column from the members. The pointers to optional sections are
// cleared first, so that a section not built this time reads as null rather than as a deleted
// widget.
void GalleryInfoPanel::rebuild()
{
    delete m_content;
    m_addTag = nullptr; // it went with the content
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(18);
    // Null here makes rebuildInformation() return early until the new slot is in place.
    m_informationSlot = nullptr;
    m_information = nullptr;
    m_origin = nullptr;
    m_syncStrip = nullptr;
    m_openWith = nullptr;
    m_actions = nullptr;

    // The name header.
    auto *header = new QWidget(m_content);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    auto *icon = new QLabel(header);
    icon->setPixmap(FileIcons::icon(m_item).toIcon().pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(icon);
    m_nameField = new QLineEdit(m_nameDraft, header);
    m_nameField->setObjectName(QStringLiteral("galleryNameField"));
    m_nameField->setFont(controlFont(15, QFont::DemiBold));
    m_nameField->setAlignment(Qt::AlignCenter);
    m_nameField->setFrame(false);
    m_nameField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // textEdited reports only the user's typing, not setText(), so restoring the name does not
    // pass through here.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString &text) { m_nameDraft = text; });
    connect(m_nameField, &QLineEdit::returnPressed, this, &GalleryInfoPanel::commitRename);
    m_nameField->installEventFilter(this);
    headerColumn->addWidget(m_nameField);
    m_facts_row = new QWidget(header);
    auto *facts = new QHBoxLayout(m_facts_row);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(6);
    facts->addStretch(1);
    facts->addWidget(factChip(GalleryInfoRules::kindLabel(m_item), m_facts_row, true));
    // Folders and items of unknown size get no size chip; a known size of 0 still gets one.
    if (!m_item.isDirectory && m_item.size)
        facts->addWidget(factChip(platform::formattedByteCount(*m_item.size), m_facts_row));
    auto *badge = new ProvenanceBadge(GalleryInfoRules::provenance(m_item), m_facts_row);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // the kind gives way, not this
    facts->addWidget(badge);
    facts->addStretch(1);
    headerColumn->addWidget(m_facts_row);
    m_column->addWidget(header);
    m_actions = new GalleryActionBar(m_item, m_state, m_content);
    m_column->addWidget(m_actions);

    // The sync strip.
    const GalleryInfoRules::SyncNote sync = GalleryInfoRules::syncNote(m_item);
    if (sync != GalleryInfoRules::SyncNote::none) {
        const QColor dot = sync == GalleryInfoRules::SyncNote::inCloud ? SystemColors::orange.in(ControlColors::scheme())
                                                                       : SystemColors::green.in(ControlColors::scheme());
        m_syncStrip = new SyncStrip(dot, GalleryInfoRules::syncText(sync), m_content);
        m_column->addWidget(m_syncStrip);
    }

    // Information.
    auto *information = new QWidget(m_content);
    auto *informationColumn = new QVBoxLayout(information);
    informationColumn->setContentsMargins(0, 0, 0, 0);
    informationColumn->setSpacing(0);
    m_informationHeader = new SectionHeader(tr("Information", "Gallery info section title"),
                                            m_showMore ? tr("Show Less", "Collapses the gallery's Information section")
                                                       : tr("Show All", "Expands the gallery's Information section"),
                                            [this] { setShowMore(!m_showMore); }, information);
    informationColumn->addWidget(m_informationHeader);
    m_informationSlot = new QVBoxLayout;
    informationColumn->addLayout(m_informationSlot);
    m_column->addWidget(information);
    rebuildInformation();

    // Origin.
    if (!m_item.url.isLocalFile()) {
        m_origin = new GroupedRows(GalleryInfoRules::originRows(m_item), m_content);
        m_column->addWidget(section(new SectionHeader(tr("Origin", "Gallery info section title"), std::nullopt, {}), m_origin, m_content));
    }

    // Tags.
    m_tags = new QWidget(m_content);
    // The layout installs itself on m_tags; rebuildTags() casts m_tags->layout() to FlowLayout and
    // relies on it.
    new FlowLayout(m_tags, 6, 6);
    m_column->addWidget(section(new SectionHeader(tr("Tags", "Gallery info section title"), std::nullopt, {}), m_tags, m_content));
    rebuildTags();

    // Note.
    m_noteField = new QPlainTextEdit(m_content);
    m_noteField->setObjectName(QStringLiteral("galleryNoteField"));
    m_noteField->setFont(controlFont(12));
    // Filled before textChanged is connected, so showing a stored note does not count as typing
    // one.
    m_noteField->setPlainText(m_noteDraft);
    m_noteField->setPlaceholderText(m_item.isDirectory ? tr("Write a note for this folder…", "Placeholder of a folder's note")
                                                       : tr("Write a note for this file…", "Placeholder of a file's note"));
    // The field grows from one line to five: with a line spacing of 15 px, from 31 to 91 px.
    const int line = QFontMetrics(m_noteField->font()).lineSpacing();
    m_noteField->setMinimumHeight(line + 16);
    m_noteField->setMaximumHeight(line * 5 + 16);
    m_noteField->setFrameShape(QFrame::NoFrame);
    m_noteField->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 10px; padding: 4px; }")
                                   .arg(ControlColors::withOpacity(ControlColors::primary(), 0.06).name(QColor::HexArgb)));
    // setNoteDraft() stores notes for local files alone, so the field accepts no typing for other
    // items.
    m_noteField->setEnabled(m_item.url.isLocalFile());
    connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] { setNoteDraft(m_noteField->toPlainText()); });
    m_column->addWidget(section(new SectionHeader(tr("Note", "Gallery info section title"), std::nullopt, {}), m_noteField, m_content));

    // Open With: the first five, the first the default.
    if (!m_apps.isEmpty()) {
        auto *rows = new QWidget(m_content);
        auto *rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        for (qsizetype at = 0; at < std::min<qsizetype>(m_apps.size(), kOpenWithRows); ++at) {
            if (at > 0) {
                auto *inset = new QHBoxLayout;
                inset->setContentsMargins(36, 0, 0, 0);
                auto *divider = new QWidget(rows);
                divider->setFixedHeight(1);
                divider->setAutoFillBackground(true);
                QPalette palette = divider->palette();
                palette.setColor(QPalette::Window, ControlColors::separator());
                divider->setPalette(palette);
                inset->addWidget(divider);
                rowsColumn->addLayout(inset);
            }
            const platform::DesktopApplication app = m_apps[at];
            // URL and application are copied into the callback, so the row does not depend on
            // m_item or m_apps, which may change later.
            rowsColumn->addWidget(new AppRow(app, at == 0, [url = m_item.url, app] { OpenWithService::open(url, app); }, rows));
        }
        m_openWith = section(new SectionHeader(tr("Open With", "Gallery info section title"), std::nullopt, {}), rows, m_content);
        m_column->addWidget(m_openWith);
    }
    m_column->addStretch(1);
    // Comes last, as QScrollArea expects the widget to have its layout already; it also takes
    // ownership of the column.
    m_scroll->setWidget(m_content);
}

// Replaces only the rows. The header stays and merely changes its label, since a click on it is
// what leads here through setShowMore().
void GalleryInfoPanel::rebuildInformation()
{
    if (!m_informationSlot)
        return;
    delete m_information;
    m_information = new GroupedRows(GalleryInfoRules::informationRows(m_item, m_showMore, m_facts));
    m_informationSlot->addWidget(m_information);
    if (m_informationHeader)
        m_informationHeader->setTrailing(m_showMore ? tr("Show Less", "Collapses the gallery's Information section")
                                                    : tr("Show All", "Expands the gallery's Information section"));
}

// Makes the pills anew but keeps the add menu, whose callback runs toggleTag(): a rebuild reached
// from there would otherwise delete the menu during its own call.
void GalleryInfoPanel::rebuildTags()
{
    if (!m_tags)
        return;
    for (QWidget *child : m_tags->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != m_addTag)
            delete child;
    auto *flow = static_cast<FlowLayout *>(m_tags->layout());
    for (const QString &name : std::as_const(m_tagNames))
        flow->addWidget(new TagPill(name, m_tags));
    if (!m_addTag)
        m_addTag = new AddTagMenu({}, [this](TagColor color) { toggleTag(color); }, m_tags);
    else
        flow->removeWidget(m_addTag);
    // Added after the pills, so the menu ends up last; removeWidget() has only taken it out of the
    // layout, not deleted it.
    flow->addWidget(m_addTag);
    m_addTag->setSelected(GalleryInfoRules::selectedColors(m_tagNames));
}

void GalleryInfoPanel::readTags()
{
    // Counted so that a load still waiting for its own tags sees that newer ones were read.
    ++m_tagsRead;
    m_tagNames = FileTags::tagNames(m_item.url);
    rebuildTags();
}

// Writes the file but leaves m_tagNames alone; the pills follow when a tag notice or the reloaded
// listing comes in.
void GalleryInfoPanel::toggleTag(TagColor color)
{
    if (!m_item.url.isLocalFile())
        return;
    const QUrl url = m_item.url;
    // Read again, so that a tag another program added since is kept.
    const QStringList next = GalleryInfoRules::toggled(FileTags::tagNames(url), color);
    FileTags::editTags({url}, [&] { FileTags::writeTagNames(next, url); });
    if (m_state)
        m_state->reload();
}

// Watches the name field for Escape and for the loss of focus. Escape is consumed here; a focus
// loss still goes on to the field after the commit.
bool GalleryInfoPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameField) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        // Leaving the field during the pane's rename of this item commits it; otherwise not.
        if (event->type() == QEvent::FocusOut && m_state && m_state->renamingURL() == m_item.url)
            commitRename();
    }
    return SurfaceBackground::eventFilter(watched, event);
}

// Brings the field in line with the pane: focused with its text selected when this item is being
// renamed, otherwise without focus. By the time clearFocus() is called here, renamingURL no longer
// names this item, so the focus loss commits nothing.
void GalleryInfoPanel::renamingChanged()
{
    if (!m_nameField || !m_state)
        return;
    if (m_state->renamingURL() == m_item.url) {
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_nameField->selectAll();
    } else if (m_nameField->hasFocus()) {
        m_nameField->clearFocus();
    }
}

void GalleryInfoPanel::cancelRename()
{
    m_nameDraft = m_item.displayName();
    if (m_nameField)
        m_nameField->setText(m_nameDraft);
    if (m_state && m_state->renamingURL())
        m_state->setRenamingURL(std::nullopt);
}

void GalleryInfoPanel::commitRename()
{
    // Read before the rename is ended, since that can move the focus and run other handlers.
    const QString typed = m_nameField ? m_nameField->text() : m_nameDraft;
    // Ended before anything is renamed: the focus loss that may follow then finds no rename of
    // this item and does not call this method again.
    if (m_state && m_state->renamingURL())
        m_state->setRenamingURL(std::nullopt);
    const std::optional<QString> name = GalleryActions::renameTarget(m_item, typed);
    const auto restore = [this] {
        m_nameDraft = m_item.displayName();
        if (m_nameField)
            m_nameField->setText(m_nameDraft);
    };
    if (!name) {
        restore();
        return;
    }
    m_nameDraft = *name;
    // The URL and the new name are fixed at this point, as the panel may show another item, or be
    // gone, when the rename finishes.
    [](QPointer<GalleryInfoPanel> panel, QPointer<BrowserState> pane, QUrl url, QString name) -> QCoro::Task<> {
        QCoro::Task<std::expected<QUrl, platform::PosixError>> renaming =
            FileOperations::rename(url, name, pane ? pane->keyWindowUndoManager() : nullptr);
        const std::expected<QUrl, platform::PosixError> renamed = co_await renaming;
        if (!renamed) {
            // A taken name is refused by the rename itself: nothing is replaced.
            platform::beep();
            // The old name is put back only if the panel still shows the item whose rename failed;
            // another item's draft is left untouched.
            if (panel && panel->m_item.url == url) {
                panel->m_nameDraft = panel->m_item.displayName();
                if (panel->m_nameField)
                    panel->m_nameField->setText(panel->m_nameDraft);
            }
            co_return;
        }
        // Depends on the pane alone, so the renamed file is selected even if the panel has gone or
        // moved on.
        if (pane) {
            pane->setSelection({*renamed});
            pane->reload();
        }
    }(this, m_state, m_item.url, *name);
}

void GalleryInfoPanel::setNoteDraft(const QString &text)
{
    // An unchanged text is not written again, and items that are not local have no path to keep a
    // note under.
    if (text == m_noteDraft || !m_item.url.isLocalFile())
        return;
    m_noteDraft = text;
    GalleryNotes::setNote(m_item.url.toLocalFile(), text);
}

} // namespace wf
