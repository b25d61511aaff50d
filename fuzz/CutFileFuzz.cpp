// Cut files, read into a sheet whose text texture gives the cuts a size to be checked
// against; then every cut's geometry read back.
#include <memory>

#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "support/RecordingDevice.h"
#include "FuzzSupport.h"

namespace {

struct Scene {
    RecordingDevice device;
    std::unique_ptr<DrawMgr> mgr;
    Scene() {
        if (device.CreateResult() != 0) fuzz::Fail("no device");
        mgr = std::make_unique<DrawMgr>(GetGraphicsDevice());
        if (mgr->CreateSheetTexture(2, 64, 32, D3DPOOL_MANAGED) != 1) fuzz::Fail("no sheet texture");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    // One device for the fuzzing process, never destroyed: the graphics tables it fills
    // are gone first at exit.
    static Scene& scene = *new Scene;
    fuzz::WriteFile("c.bin", data, size);
    for (int sheet : {2, 3}) {
        scene.mgr->ClearCuts(sheet);
        scene.mgr->LoadCutFile(sheet, "c.bin");
        for (int i = 0; i < scene.mgr->CutCount(sheet) && i < 4096; ++i) {
            int32_t x, y, w, h, ox, oy;
            scene.mgr->GetCutPos(sheet, i, x, y);
            scene.mgr->GetCutSize(sheet, i, w, h);
            scene.mgr->GetCutOffset(sheet, i, ox, oy);
            // Four vertices of x, y, z, rhw, u, v, one after the other.
            float uv[4 * 6 + 2];
            uv[4 * 6] = uv[4 * 6 + 1] = -7.0f;
            scene.mgr->GetCutUV(sheet, i, uv + 4, D3DFVF_TEX1 | D3DFVF_XYZRHW);
            if (uv[4 * 6] != -7.0f || uv[4 * 6 + 1] != -7.0f) fuzz::Fail("cut coordinates written past the vertices");
        }
    }
    return 0;
}
