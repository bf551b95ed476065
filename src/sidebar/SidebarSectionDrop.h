#pragma once

#include "sidebar/SidebarRowDrop.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}

/// The hooks a section hands its content, through which rows and tree lines forward section
/// drags that happen over them.
struct SectionDropProxy {
    QString space;                                      ///< "sidebarSection." + the section's id
    std::function<double()> height;                     ///< the section's height as last measured
    std::function<void(std::optional<SidebarRowDrop::Edge>)> hover; ///< this section's drop line
    std::function<void(const QString &id, bool after)> perform;     ///< a section drop on this section
};

/// Where a section drag is headed, one for the app: the drop line shows on that section in
/// every window. A line left by a drag that ended outside any section is cleared once no mouse
/// button is down, looked at every 0.12 s; the sidebar also clears it when its own drag returns
/// and when a drag leaves the section holding it. GUI thread only.
class SidebarSectionDragState : public QObject
{
    Q_OBJECT
public:
    using Edge = SidebarRowDrop::Edge;
    struct Target {
        QString sectionID;
        Edge edge = Edge::top;
        friend bool operator==(const Target &, const Target &) = default;
    };
    static constexpr std::chrono::milliseconds kReleasePoll{120};

    static SidebarSectionDragState &shared();
    explicit SidebarSectionDragState(QObject *parent = nullptr);
    ~SidebarSectionDragState() override;

    const std::optional<Target> &target() const { return m_target; }
    /// The edge of the line on `sectionID`, if it holds the line.
    std::optional<Edge> edge(const QString &sectionID) const;
    /// Sets the line on `sectionID` at `edge` (and starts the release watch), or with none
    /// clears it when that section holds it: another section's line stays.
    void setTarget(const QString &sectionID, std::optional<Edge> edge);
    /// Clears whatever line there is (a drag of ours returned).
    void clear();

    /// The clock of the release watch and how the pressed buttons are read (tests); none goes
    /// back to the system's.
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);
    void setButtonReaderForTesting(std::function<Qt::MouseButtons()> reader);

Q_SIGNALS:
    void targetChanged();

private:
    void watchRelease();

    std::optional<Target> m_target;
    std::shared_ptr<platform::TimeSource> m_clock;
    std::unique_ptr<platform::Timer> m_releaseWatch;
    std::function<Qt::MouseButtons()> m_buttons;
};

/// Whether `id` is one of the ten section ids a section drop may carry.
bool isKnownSectionID(const QString &id);

/// A section's own drop handling (its header and gaps; rows decide for themselves): files only
/// into Favorites, which pins the new ones at the top; a section id as plain text moves that
/// section above or below this one (the middle counts as below); web links and archive entries
/// never. GUI thread.
struct SectionReorderDrop {
    using Edge = SidebarRowDrop::Edge;

    QString sectionID;
    double height = 0;
    std::function<void(std::optional<Edge>)> setEdge;
    std::function<void(const QString &id, bool after)> perform; ///< none: no section drops
    bool pinsFiles = false;
    bool *pinTargeted = nullptr;

    static bool carriesFiles(const QMimeData &data);

    bool validate(const QMimeData &data) const;
    void entered(const QMimeData &data, double y);
    Qt::DropAction updated(const QMimeData &data, double y);
    void exited();
    bool performDrop(const QMimeData &data, double y);
};

} // namespace wf
