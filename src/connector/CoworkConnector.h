#pragma once

namespace wf {

/// The connector that lets an AI assistant work with the app.
// TODO(stand-in): the connector; until it exists, syncWithSetting() is only recorded.
class CoworkConnector
{
public:
    static CoworkConnector &shared();

    /// Starts or stops the connector as its setting says. GUI thread.
    void syncWithSetting();

private:
    CoworkConnector() = default;
};

} // namespace wf
