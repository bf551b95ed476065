#include "network/widgets/VolumeCard.h"

#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "views/widgets/RightClickCatcher.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

QString symbolFor(const VolumesCache::Volume &volume)
{
    if (volume.isRoot)
        return QStringLiteral("internaldrive.fill");
    if (volume.isRemovable)
        return QStringLiteral("externaldrive.fill");
    return QStringLiteral("network");
}

} // namespace

VolumeCard::VolumeCard(const VolumesCache::Volume &volume, bool selected, std::function<void()> onSelect,
                       std::function<void()> onOpen, QWidget *parent)
    : StartCard(Symbol{symbolFor(volume), ControlColors::accent()}, 32, volume.name, capacityText(volume), selected,
                std::move(onSelect), std::move(onOpen), parent)
    , m_volume(volume)
{
    setObjectName(QStringLiteral("volumeCard"));
    setFixedWidth(kWidth);
    new RightClickCatcher(this, [this] {
        QMenu menu;
        fillMenu(menu);
        if (!menu.isEmpty())
            menu.exec(QCursor::pos());
    });
}

QString VolumeCard::capacityText(const VolumesCache::Volume &volume)
{
    if (!volume.availableBytes || !volume.totalBytes)
        return QString();
    //: Start page: a volume's free and whole capacity, "12 GB free of 500 GB"
    return tr("%1 free of %2")
        .arg(platform::formattedByteCount(*volume.availableBytes), platform::formattedByteCount(*volume.totalBytes));
}

void VolumeCard::fillMenu(QMenu &menu) const
{
    if (!m_volume.isEjectable)
        return;
    const QUrl url = m_volume.url;
    //: Start page: a volume card's menu item that unmounts it
    menu.addAction(tr("Eject"), &menu, [url] { FileOperations::ejectQuietly(url); });
}

} // namespace wf
