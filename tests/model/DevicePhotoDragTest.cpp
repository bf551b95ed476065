/*
 * Feeds hand-built drag payloads to DevicePhotoPromise and checks what it takes from them: nothing
 * from an empty drag, and only the device URLs, in order, from a newline-separated list.
 */
#include "model/DevicePhotoDrag.h"

#include <QtCore/QMimeData>

#include <gtest/gtest.h>

using namespace wf;

// A drag under the private type may come from another program: only device URLs are taken.
TEST(DevicePhotoDrag, OnlyDeviceURLsAreReadFromTheDrag)
{
    QMimeData data;
    EXPECT_FALSE(DevicePhotoPromise::carriesItems(data));
    EXPECT_TRUE(DevicePhotoPromise::itemURLs(data).isEmpty());

    data.setData(QString::fromLatin1(DevicePhotoPromise::kMimeType),
                 "wrenfold-device://00008030-AB/DCIM/IMG_0001.HEIC\n"
                 "file:///etc/passwd\n"
                 "not a url at all %%\n"
                 "\n"
                 "  WRENFOLD-DEVICE://00008030-AB/DCIM/IMG_0002.JPG  \n"
                 "sftp://host/x");
    EXPECT_TRUE(DevicePhotoPromise::carriesItems(data));
    // Two of the six lines survive: spaces around a URL are trimmed and the scheme matches in
    // either case.
    EXPECT_EQ(DevicePhotoPromise::itemURLs(data),
              (QList<QUrl>{QUrl(QStringLiteral("wrenfold-device://00008030-AB/DCIM/IMG_0001.HEIC")),
                           QUrl(QStringLiteral("WRENFOLD-DEVICE://00008030-AB/DCIM/IMG_0002.JPG"))}));
}
