#pragma once

#include "browser/IslandNotices.h"

#include <QtCore/QList>

namespace wf::test {

/// A notice service that keeps what it was asked to show.
class RecordingIslandNotices : public IslandNotices
{
public:
    void show(const Notice &notice) override { shown.append(notice); }
    QList<Notice> shown;
};

} // namespace wf::test
