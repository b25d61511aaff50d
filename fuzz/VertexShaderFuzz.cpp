// Vertex-shader files, loaded through the device onto a fake adapter.
#include "graphics/Device.h"
#include "graphics/VertexShader.h"
#include "support/FakeDevice.h"
#include "FuzzSupport.h"

namespace {

struct Adapter {
    FakeDevice fake;
    Adapter() {
        if (CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16) != 0)
            fuzz::Fail("no device");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    // One device for the fuzzing process, never destroyed: the graphics tables it
    // releases are gone first at exit.
    static Adapter& adapter = *new Adapter;
    static const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    fuzz::WriteFile("VS_Fuzz.vso", data, size);
    const int handle = LoadVertexShaderFile("VS_Fuzz.vso", kDeclaration);
    if (handle != INVALID_HANDLE) {
        SetVertexShaderByHandle(handle);
        VertexShaderTable().Remove(handle);
    }
    adapter.fake.Log().calls.clear();
    return 0;
}
