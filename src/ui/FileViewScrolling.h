#pragma once

#include <QtCore/QObject>

class QAbstractScrollArea;

namespace wf {

/// One process-wide notice that a file view scrolled, for chrome that steps aside while the
/// person scrolls (the mini layout's action bar). Every file view hands its scroll area to
/// watch(). GUI thread.
class FileViewScrolling : public QObject
{
    Q_OBJECT
public:
    static FileViewScrolling &shared();

    /// Emits scrolled() whenever either scroll bar of `view` changes its value.
    static void watch(QAbstractScrollArea *view);

Q_SIGNALS:
    /// `view` is the scroll area that moved.
    void scrolled(QAbstractScrollArea *view);
};

} // namespace wf
