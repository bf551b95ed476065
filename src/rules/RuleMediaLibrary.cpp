/*
 * Keeps one process-wide library pointer and falls back to a built-in library whose imports report
 * false.
 */
#include "rules/RuleMediaLibrary.h"

namespace wf {

namespace {
// Returned by reference so that shared() and setShared() work on the same pointer.
RuleMediaLibrary *&installed()
{
    static RuleMediaLibrary *library = nullptr;
    return library;
}
} // namespace

RuleMediaLibrary &RuleMediaLibrary::shared()
{
    static RuleMediaLibrary none;
    return installed() ? *installed() : none;
}

void RuleMediaLibrary::setShared(RuleMediaLibrary *library)
{
    installed() = library;
}

QCoro::Task<bool> RuleMediaLibrary::importPhoto(FileItem, bool)
{
    co_return false;
}

QCoro::Task<bool> RuleMediaLibrary::importMusic(QUrl)
{
    co_return false;
}

} // namespace wf
