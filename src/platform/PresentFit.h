#pragma once

namespace platform {

// Where a picture is shown in an area: scaled to fit with its aspect kept, its size rounded
// and centred. x and y are measured from the area's top-left corner.
struct PresentFit {
    int x, y, width, height;
};

// False when the area or the picture is empty.
bool FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight, PresentFit& fit);

}  // namespace platform
