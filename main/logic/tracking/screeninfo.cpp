/*
 * Copies each display's frame and metres per point from displaySizes into a ScreenInfo, keeping
 * its order.
 */
#include "screeninfo.h"

#include "displaysizes.h"
#include "platform/screens.h"

QList<ScreenInfo> loadScreens(const Screens& screens, const QJsonValue& corrections)
{
    QList<ScreenInfo> result;
    for (const DisplaySize& d : displaySizes(screens.monitors(), corrections))
        result.append(ScreenInfo{d.frame, d.mpp});
    return result;
}
