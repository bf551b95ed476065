#include "drawer/widgets/DrawerSearchResults.h"

#include "drawer/DrawerLayout.h"
#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerCards.h"
#include "drawer/widgets/DrawerControls.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace wf {

// ---- Search field -----------------------------------------------------------------------------

DrawerSearchField::DrawerSearchField(QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), false, parent)
{
    setObjectName(QStringLiteral("drawer.searchField"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    auto *glass = new QLabel(this);
    glass->setPixmap(symbolPixmap(QStringLiteral("magnifyingglass"), 13, ControlColors::secondary(), devicePixelRatioF(), true));
    row->addWidget(glass);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("drawer.searchText"));
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_field->setFont(drawerFont(this, 14));
    //: Drawer: placeholder of the search field
    m_field->setPlaceholderText(tr("Search"));
    m_field->setAccessibleName(m_field->placeholderText());
    row->addWidget(m_field, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("drawer.clearSearch"));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::TabFocus);
    m_clear->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark.circle.fill"), 13, ControlColors::tertiary(), devicePixelRatioF())));
    m_clear->setIconSize(QSize(13, 13));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    //: Drawer: the button that empties the search field
    m_clear->setToolTip(tr("Clear Search"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setVisible(false);
    row->addWidget(m_clear);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_field, &QLineEdit::textEdited, this, &DrawerSearchField::textChanged);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        Q_EMIT textChanged(QString());
    });
}

QString DrawerSearchField::text() const
{
    return m_field->text();
}

void DrawerSearchField::setText(const QString &text)
{
    if (m_field->text() != text)
        m_field->setText(text);
}

// ---- Results card -------------------------------------------------------------------------------

QString DrawerResultsModule::preparingText()
{
    //: Drawer: note while the file-name index is being built
    return tr("Search is getting ready. It takes a few minutes the first time.");
}

QString DrawerResultsModule::nothingFoundText()
{
    //: Drawer: note when a search found nothing
    return tr("No files with that name.");
}

DrawerResultsModule::DrawerResultsModule(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(24), false, parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.results"));
    //: Drawer: what a screen reader calls the card of search results
    setAccessibleName(tr("Search Results"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_stack = new QVBoxLayout(m_content);
    m_stack->setContentsMargins(0, 10, 0, 10);
    m_stack->setSpacing(2);
    m_stack->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll = new HuggingScroll(m_content, std::nullopt, this);
    outer->addWidget(m_scroll);
    outer->addStretch();
    connect(&drawer, &DrawerService::foundFilesChanged, this, &DrawerResultsModule::rebuild);
    connect(&drawer, &DrawerService::foundFoldersChanged, this, &DrawerResultsModule::rebuild);
    connect(&drawer, &DrawerService::indexMissingChanged, this, &DrawerResultsModule::rebuild);
    connect(&drawer, &DrawerService::queryChanged, this, &DrawerResultsModule::rebuild);
    connect(&drawer, &DrawerService::highlightedChanged, this, &DrawerResultsModule::followHighlight);
    rebuild();
}

QStringList DrawerResultsModule::captions() const
{
    QStringList list;
    for (QWidget *part : m_parts) {
        if (auto *note = qobject_cast<DrawerNote *>(part))
            list << note->text();
        else if (auto *header = qobject_cast<DrawerHeader *>(part))
            list << header->text();
    }
    return list;
}

void DrawerResultsModule::rebuild()
{
    // A row may be running its click now: the old parts leave the layout at once and go later.
    for (QWidget *part : std::as_const(m_parts)) {
        m_stack->removeWidget(part);
        part->hide();
        part->deleteLater();
    }
    m_parts.clear();
    m_rows.clear();
    const QList<FileItem> &files = m_drawer.foundFiles();
    const QList<FileItem> &folders = m_drawer.foundFolders();
    const auto addNote = [this](const QString &symbol, const QString &text) {
        auto *note = new DrawerNote(symbol, text, m_content);
        note->setContentsMargins(10, 0, 10, 0);
        m_stack->addWidget(note);
        m_parts.append(note);
    };
    if (m_drawer.indexMissing())
        addNote(QStringLiteral("hourglass"), preparingText());
    else if (files.isEmpty() && folders.isEmpty())
        addNote(QStringLiteral("magnifyingglass"), nothingFoundText());
    const QString term = m_drawer.query();
    const auto addSection = [&](const QString &title, const QList<FileItem> &items) {
        if (items.isEmpty())
            return;
        auto *header = new DrawerHeader(title, m_content);
        m_stack->addWidget(header);
        m_parts.append(header);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const FileItem &item = items.at(i);
            auto *row = new DrawerFileRow(m_drawer, m_content);
            const QPointer<DrawerService> service(&m_drawer);
            const QUrl url = item.url;
            row->setLook({item, drawerFolderDetail(item.url), term, m_drawer.highlighted() == item.url, i % 2 == 1}, [service, url] {
                if (!service)
                    return;
                service->setHighlighted(url);
                service->openHighlighted();
            });
            m_stack->addWidget(row);
            m_parts.append(row);
            m_rows.append(row);
        }
    };
    //: Drawer: header of the files a search found
    addSection(tr("Files"), files);
    //: Drawer: header of the folders a search found
    addSection(tr("Folders"), folders);
    m_scroll->refit();
}

void DrawerResultsModule::followHighlight()
{
    const std::optional<QUrl> &highlighted = m_drawer.highlighted();
    for (DrawerFileRow *row : std::as_const(m_rows)) {
        const bool lit = highlighted == row->item().url;
        row->setHighlighted(lit);
        if (!lit)
            continue;
        m_content->layout()->activate();
        m_scroll->reveal(row->geometry());
        row->announceFocus();
    }
}

} // namespace wf
