#pragma once

#include "model/FileItem.h"
#include "model/MobileDevice.h"
#include "platform/CancelToken.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf {
class BrowserState;
class DeviceImportChoice;
class PaneHost;
class RemoteSession;
namespace platform {
class TimeSource;
}
} // namespace wf

/// Import New, from the click to the end: the destination folder, what is new there, the
/// questions, the copies and freeing up the device. GUI thread throughout; every wait ends
/// with the pane and window checked again, since either may have closed meanwhile.
namespace wf::DeviceImport {

/// One photo copied and checked: its copy and the size the copy was verified with.
struct ImportedCopy {
    FileItem item;
    QUrl copy;
    qint64 size = 0;
};

/// The views shown inside the questions. Core code makes no widgets: the UI installs makers
/// that answer a widget (as QObject), owned by whoever shows it. Without them the questions
/// carry no view.
struct AccessoryViews {
    std::function<QObject *(DeviceImportChoice *choice, int rows)> preview;
    std::function<QObject *()> placeConsent;
};
void setAccessoryViews(AccessoryViews views);

/// Starts an import for the device `pane` shows and returns at once; a refusal beeps.
/// `chooseFolder` asks for the folder even when one is known.
void importNew(BrowserState *pane, PaneHost *window, bool chooseFolder);
/// The run importNew() starts, for those who await its end (tests).
QCoro::Task<> runImportNew(QPointer<BrowserState> pane, QPointer<PaneHost> window, bool chooseFolder);
/// Answers importNew() instead of the run (the device header's tests); empty goes back.
using ImportNewRecorder = std::function<void(BrowserState *pane, PaneHost *window, bool chooseFolder)>;
void setImportNewForTesting(ImportNewRecorder recorder);

/// The folder to import into without asking: the remembered folder while it is one, else the
/// folder of the window's next pane when it is a local folder that exists; none otherwise.
/// Every check runs on the user-initiated pool.
QCoro::Task<std::optional<QUrl>> destination(MobileDevice device, QPointer<PaneHost> window);
/// Asks for the folder (starting in the remembered one) and remembers what is chosen; none
/// for a cancel.
QCoro::Task<std::optional<QUrl>> chooseFolder(MobileDevice device);

/// "iPhone", "iPad" or "iPod touch".
QString kindWord(MobileDevice::Class deviceClass);

struct PromptTexts {
    QString title;
    QString detail;
};
/// The title and detail of the questions before copying.
PromptTexts promptTexts(qsizetype newCount, qsizetype already, qsizetype total, const QString &folderName);

/// Copies `items` into `destination` (each into its folder of `folders`, when it has one) as
/// one operation of the transfer queue, waiting while the device is locked; answers what was
/// copied and checked, in order. Never fails as a whole: an item that fails is marked so and
/// the next one goes on.
QCoro::Task<QList<ImportedCopy>> copyNew(QList<FileItem> items, std::shared_ptr<RemoteSession> session, QUrl destination,
                                         QHash<QUrl, QString> folders, MobileDevice device, QPointer<BrowserState> pane,
                                         qsizetype already);

/// While `cancel` is not cancelled, shows the pane a notice whenever the device is locked and
/// takes it away once it is unlocked or gone; checks every 0.5 s.
QCoro::Task<> watchLock(MobileDevice device, QPointer<BrowserState> pane, platform::CancelToken cancel);

/// The clock of the copy step's waits (tests: a ManualTimeSource); none goes back.
void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);

} // namespace wf::DeviceImport
