/*
 * Scales by the smaller axis ratio so the whole picture fits, then halves the spare space: 640 x
 * 480 in 1920 x 1080 scales by 2.25 to 1440 x 1080 at (240, 0).
 */
#include "platform/PresentFit.h"

#include <algorithm>

namespace platform {

bool FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight, PresentFit& fit) {
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return false;
    double scale = std::min(static_cast<double>(areaWidth) / pictureWidth,
                            static_cast<double>(areaHeight) / pictureHeight);
    fit.width = static_cast<int>(pictureWidth * scale + 0.5);
    fit.height = static_cast<int>(pictureHeight * scale + 0.5);
    // A very flat picture can round away: 640 x 1 in 100 x 100 gets height 0.
    if (fit.width <= 0 || fit.height <= 0) return false;
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return true;
}

}  // namespace platform
