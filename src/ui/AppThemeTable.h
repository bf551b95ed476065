#pragma once

#include "ui/AppTheme.h"

#include <span>

namespace wf::themetable {

enum class Group { dark, light, pride, inspired, gradient };

/// Marks a Gradient colour that the group computes from the others when it is built (the
/// secondary and tertiary text, the text on accent fills and ANSI entries 7 and 8). No theme
/// colour has a top byte, so it cannot be mistaken for one.
inline constexpr AppTheme::Color kDerived = 0xff000000;

/// One built-in theme as written in the table. `backdrop` is all zero for none; `darkInk` is
/// the near-black a Gradient member puts on its accent when white contrasts less.
struct Row {
    Group group;
    const char *id;
    bool isDark;
    AppTheme::Surfaces surfaces;
    AppTheme::Text text;
    AppTheme::Selection selection;
    AppTheme::Controls controls;
    AppTheme::Status status;
    AppTheme::Tags tags;
    std::array<AppTheme::Color, 16> ansi16;
    AppTheme::Backdrop backdrop;
    AppTheme::Color darkInk;
};

/// Every built-in theme in display order. Pure.
std::span<const Row> rows();

/// The localized display name of a built-in theme's id. Call while building the lists.
QString displayName(const QString &id);

} // namespace wf::themetable
