#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QObject>

#include <optional>

namespace wf {

/// A request to show the settings window on one section. A caller sets the section, then opens
/// the window; the window selects it and empties the request, so each request is served once.
/// Requests do not queue: a later one replaces one not served yet. GUI thread.
class SettingsRouter : public QObject
{
    Q_OBJECT
public:
    /// The process's router, created on first use.
    static SettingsRouter &shared();

    std::optional<SettingsSection> requested() const { return m_requested; }
    /// Signals only when the request changes.
    void setRequested(std::optional<SettingsSection> section);

Q_SIGNALS:
    void requestedChanged();

private:
    SettingsRouter() = default;

    std::optional<SettingsSection> m_requested;
};

} // namespace wf
