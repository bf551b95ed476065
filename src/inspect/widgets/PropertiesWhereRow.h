#pragma once

#include "inspect/widgets/PropertiesRow.h"

#include <QtCore/QUrl>

#include <memory>
#include <vector>

namespace wf {

struct MountEntry;
class SymbolButton;

namespace platform {
class TimeSource;
class Timer;
} // namespace platform

/// The "Where" row: "Documents › a.txt" (the parent's name, "/" in the root), cut at the end,
/// the full path as its tooltip, and a copy button ("Copy Path") that puts the path on the
/// clipboard and shows a check mark for 1.5 s; the first of two timers to end clears it. GUI thread.
class PropertiesWhereRow : public PropertiesRow
{
    Q_OBJECT
public:
    explicit PropertiesWhereRow(const QUrl &url, QWidget *parent = nullptr);
    ~PropertiesWhereRow() override;

    /// "Documents › a.txt", "/ › top.txt"; a share's folder by the share's name ("team ›
    /// a.txt"). Reads the mount table.
    static QString locationText(const QUrl &url);
    /// The same against the mount table's `mounts`. Pure.
    static QString locationText(const QUrl &url, const std::vector<MountEntry> &mounts);
    QString shownText() const;
    QString fullPath() const { return m_path; }
    bool showsCheckMark() const { return m_copied; }
    SymbolButton *copyButton() const { return m_copy; }
    void copyPath();

    /// Tests: the clock of the check mark for rows made afterwards.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

private:
    QString m_path;
    bool m_copied = false;
    SymbolButton *m_copy;
    std::shared_ptr<platform::TimeSource> m_time;
    std::vector<std::unique_ptr<platform::Timer>> m_timers;
};

} // namespace wf
