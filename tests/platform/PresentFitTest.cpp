/*
 * Checks how a 640 x 480 picture is scaled and centred in areas of various shapes, including one
 * without any width.
 */
#include <gtest/gtest.h>

#include "platform/PresentFit.h"

namespace {

TEST(PresentFit, ScalesToFitKeepingTheAspectCentred) {
    struct Case {
        const char* name;
        int areaW, areaH;
        bool ok;
        platform::PresentFit want;
    };
    // 1920 x 1080 allows factors 3 and 2.25; the smaller gives a width of 1440 and (1920 - 1440) /
    // 2 = 240 on the left. An odd gap of 1 halves to 0.
    const Case cases[] = {
        {"same size", 640, 480, true, {0, 0, 640, 480}},
        {"bars left and right", 1920, 1080, true, {240, 0, 1440, 1080}},
        {"bars above and below", 1280, 1200, true, {0, 120, 1280, 960}},
        {"odd gap: the extra pixel goes below", 640, 481, true, {0, 0, 640, 480}},
        {"odd gap: the extra pixel goes right", 641, 480, true, {0, 0, 640, 480}},
        {"smaller than the picture", 320, 320, true, {0, 40, 320, 240}},
        {"empty area", 0, 480, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PresentFit fit{};
        ASSERT_EQ(platform::FitPicture(c.areaW, c.areaH, 640, 480, fit), c.ok);
        // Without a fit there is no rectangle to compare.
        if (!c.ok) continue;
        EXPECT_EQ(fit.x, c.want.x);
        EXPECT_EQ(fit.y, c.want.y);
        EXPECT_EQ(fit.width, c.want.width);
        EXPECT_EQ(fit.height, c.want.height);
    }
}

}  // namespace
