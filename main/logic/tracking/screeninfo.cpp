#include "screeninfo.h"

#include "platform/screens.h"

namespace {

// Monitors exist from about 0.05 mm per point (a dense phone panel) to 2 mm (a
// wall projector); outside that the reported width is wrong. Some EDIDs report
// 1 mm or the aspect ratio in centimetres, and trusting them would make a day's
// travel a few millimetres or a few kilometres.
constexpr double minMpp = 0.00005;
constexpr double maxMpp = 0.002;

} // namespace

QList<ScreenInfo> loadScreens(const Screens& screens)
{
    QList<ScreenInfo> result;
    const QList<Monitor> monitors = screens.monitors();
    result.reserve(monitors.size());
    for (const Monitor& d : monitors) {
        double mpp = fallbackMpp;
        if (d.widthMm > 0 && d.frame.width() > 0) {
            const double measured = d.widthMm / d.frame.width() / 1000;
            if (measured >= minMpp && measured <= maxMpp)
                mpp = measured;
        }
        result.append(ScreenInfo{d.frame, mpp});
    }
    return result;
}
