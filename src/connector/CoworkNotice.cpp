#include "connector/CoworkNotice.h"

namespace wf {

IslandNoticeService::Notice coworkNotice(const QString &title, const QString &subtitle)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    notice.symbol = QStringLiteral("sparkles");
    notice.title = title;
    notice.subtitle = subtitle;
    notice.autoDismiss = 8.0;
    return notice;
}

} // namespace wf
