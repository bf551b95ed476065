#pragma once

namespace wf {

/// The app icon the person chose.
// TODO(stand-in): the icon choice and its images; until they exist, apply() is only recorded.
class AppIconService
{
public:
    static AppIconService &shared();

    /// Shows the chosen icon as the application's icon. GUI thread.
    void apply();

private:
    AppIconService() = default;
};

} // namespace wf
