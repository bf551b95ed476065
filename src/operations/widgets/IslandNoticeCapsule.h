#pragma once

#include "ui/IslandNoticeService.h"
#include "ui/widgets/FloatingSurface.h"

namespace wf {

class LineLimitedLabel;
class ToneBadge;

/// One notice drawn as a capsule: the 28 px badge in the tone's colour, the title (13
/// semibold) and subtitle (11, secondary) as the detail says, then the secondary action as a
/// text button, the primary as a small prominent pill and the close action as an icon button
/// whose tooltip is the action's title. Each button runs its action's handler and nothing
/// else: the capsule never removes the notice itself. The window's bottom island draws the
/// held notice with it (`line`); others use the other details. GUI thread.
///
/// It lies on the window's colour at 0.72 with the floating surfaces' border and shadow: a
/// capsule 30 px tall, or for `wrapped` a panel of radius 22 as tall as its content. Insets:
/// 10 leading, 7 above and below, 7 trailing with any button and 16 without.
class IslandNoticeCapsule : public FloatingSurface
{
    Q_OBJECT
public:
    /// `line`: title and subtitle one line each; `wrapped`: a 300 px column, the title up to
    /// 2 lines and the subtitle up to 3; `hidden`: the title on one line, no subtitle.
    enum class Detail { line, wrapped, hidden };

    IslandNoticeCapsule(const IslandNoticeService::Notice &notice, Detail detail, QWidget *parent = nullptr);

    const IslandNoticeService::Notice &notice() const { return m_notice; }
    Detail detail() const { return m_detail; }

    /// A tone's colour on the capsule: the theme's accent, success, warning and error
    /// colours, else the system accent, green, orange and red.
    static QColor toneColor(IslandNoticeService::Tone tone);

    static constexpr int kLineHeight = 30;

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;

private:
    void run(const std::optional<IslandNoticeService::Action> IslandNoticeService::Notice::*action);

    IslandNoticeService::Notice m_notice;
    Detail m_detail;
};

} // namespace wf
