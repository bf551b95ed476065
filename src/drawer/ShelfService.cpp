#include "drawer/ShelfService.h"

#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace wf {

ShelfService &ShelfService::shared()
{
    static ShelfService service;
    return service;
}

void ShelfService::setPosition(Position position)
{
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void ShelfService::setItems(const QList<QUrl> &items)
{
    if (m_items == items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

int ShelfService::add(const QList<QUrl> &urls)
{
    QList<QUrl> items = m_items;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !items.contains(url))
            items.append(url);
    }
    const int added = int(items.size() - m_items.size());
    setItems(items);
    return added;
}

void ShelfService::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT isExpandedChanged();
}

void ShelfService::airDrop(const QList<QUrl> &urls)
{
    Q_UNUSED(urls);
    platform::beep();
}

namespace {
WF_DEFINE_LOG(lcShelf, "shelf")

ShelfService::SharePickerPresenter &sharePicker()
{
    static ShelfService::SharePickerPresenter presenter;
    return presenter;
}
} // namespace

void ShelfService::showSharePicker(const QList<QUrl> &urls)
{
    if (const SharePickerPresenter &presenter = sharePicker()) {
        presenter(urls);
        return;
    }
    qCWarning(lcShelf) << "no share picker to show for" << urls.size() << "items";
}

void ShelfService::setSharePickerPresenter(SharePickerPresenter presenter)
{
    sharePicker() = std::move(presenter);
}

QList<ShelfService::ShareTarget> ShelfService::shareTargets(const QList<QUrl> &urls)
{
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    QStringList arguments;
    for (const QUrl &url : urls) {
        const QString path = platform::localPathOrEmpty(url);
        if (!path.isEmpty())
            arguments << QStringLiteral("--attach") << path;
    }
    if (mailer.isEmpty() || arguments.isEmpty())
        return {};
    // Each path is an argument of its own, never a shell word.
    //: Share menu: send the files by email
    return {{tr("Email…"), [mailer, arguments] {
                 if (!QProcess::startDetached(mailer, arguments))
                     platform::beep();
             }}};
}

} // namespace wf
