/*
 * Fills a centred column of icon, name, kind, date and reason in stages, as facts about an item
 * arrive. setUrl starts over from the URL alone and clears what the former item left; it must come
 * first, because setItem and setFolderCount then add to that state. These two may come in either
 * order: both store their value and have the kind line rebuilt from what is stored.
 */
#include "inspect/widgets/PreviewFallbackCard.h"

#include "model/icons/FileIcons.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ContentTypes.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "views/ListCellValues.h"

#include <QtCore/QPointer>
#include <QtCore/QLocale>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {
QLabel *makeLine(QWidget *parent, const char *name, qreal size)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(controlFont(size));
    label->setAlignment(Qt::AlignHCenter);
    // Left to itself QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}
} // namespace

PreviewFallbackCard::PreviewFallbackCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewFallbackCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("previewCardIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    m_name = new LineLimitedLabel(QString(), 2, [] { return ControlColors::primary(); }, this);
    m_name->setObjectName(QStringLiteral("previewCardName"));
    m_name->setFont(controlFont(13, QFont::DemiBold));
    m_name->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(m_name);
    m_kind = makeLine(this, "previewCardKind", 11);
    column->addWidget(m_kind);
    m_modified = makeLine(this, "previewCardModified", 11);
    column->addWidget(m_modified);
    m_reason = makeLine(this, "previewCardReason", 11);
    m_reason->hide();
    column->addSpacing(4);
    column->addWidget(m_reason);
    column->addStretch(1);
}

void PreviewFallbackCard::setUrl(const QUrl &url)
{
    m_url = url;
    // Record and count belong to the former item; a count left here would be shown behind the next
    // folder's kind.
    m_item.reset();
    m_folderCount.reset();
    // A URL without a local path is named after the last component of its own path.
    m_name->setText(platform::displayText(platform::lastPathComponent(platform::localPath(url).value_or(url.path()))));
    // The type is guessed from the name, and the item is taken for a file until setItem brings a
    // record.
    const std::optional<QString> type = platform::ContentTypes::typeForFileName(m_name->text());
    m_icon->setPixmap(FileIcons::icon(type, false).toIcon().pixmap(kIconSize, kIconSize));
    m_modified->clear();
    // With the record just cleared the line comes out empty, which hides the kind label.
    updateKindLine();
    setReason({});
    if (url.isLocalFile()) {
        QPointer<PreviewFallbackCard> guard(this);
        FileIcons::loadIcon(url, [guard, url](const IconImage &icon) {
            // The icon may arrive after the card is gone or has moved on to another URL: the guard
            // covers the first case, the comparison the second.
            if (guard && guard->m_url == url)
                guard->m_icon->setPixmap(icon.toIcon().pixmap(kIconSize, kIconSize));
        });
    }
}

void PreviewFallbackCard::setItem(const FileItem &item)
{
    m_item = item;
    m_name->setText(platform::displayText(item.name));
    // A local item keeps the icon that setUrl asked for; replacing it here could undo one already
    // loaded.
    if (!item.url.isLocalFile())
        m_icon->setPixmap(FileIcons::icon(item.utType ? std::optional<QString>(*item.utType) : std::nullopt, item.isDirectory).toIcon().pixmap(kIconSize, kIconSize));
    if (item.modifiedDate) {
        //: Preview card: %1 is the date and time the item was last changed
        m_modified->setText(tr("Modified %1").arg(QLocale().toString(item.modifiedDate->toLocalTime(), QLocale::ShortFormat)));
    } else {
        m_modified->clear();
    }
    updateKindLine();
}

void PreviewFallbackCard::setFolderCount(int count)
{
    // Kept even if no record is there yet; the kind line uses it once setItem brings a folder.
    m_folderCount = count;
    updateKindLine();
}

void PreviewFallbackCard::setReason(const QString &reason)
{
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

void PreviewFallbackCard::updateKindLine()
{
    QString line;
    if (m_item && m_item->isDirectory) {
        //: Kind of a folder
        line = tr("Folder");
        // The optional is tested, not the number, so a count of 0 is shown too. A count of 12
        // gives "Folder · 12 items".
        if (m_folderCount)
            line += QStringLiteral(" \u00B7 ") + platform::countedText("PreviewFallbackCard", "%n items", "1 item", *m_folderCount);
    } else if (m_item) {
        // The wf:: is needed: inside the class a plain kindText finds the member, which takes no
        // argument.
        line = m_item->utType ? wf::kindText(*m_item->utType) : unknownKindText();
        if (m_item->size)
            line += QStringLiteral(" \u00B7 ") + platform::formattedByteCount(*m_item->size);
    }
    m_kind->setText(line);
    m_kind->setVisible(!line.isEmpty());
}

QString PreviewFallbackCard::nameText() const
{
    return m_name->text();
}
QString PreviewFallbackCard::kindText() const
{
    return m_kind->text();
}
QString PreviewFallbackCard::modifiedText() const
{
    return m_modified->text();
}
QString PreviewFallbackCard::reasonText() const
{
    return m_reason->text();
}

} // namespace wf
