#pragma once

// A recording stand-in for the Direct3D-like device: scripted results for creation,
// loss, reset and buffer creation, and a log of what the engine asked for. Install it with
// FakeDevice::Install (the graphics module then makes its adapter from it).

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Device3D.h"

struct FakeDeviceScript {
    D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
    DWORD vertexShaderVersion = D3DVS_VERSION(1, 1);
    uint32_t maxTextureSize = 2048;
    bool adapterFails = false;              // the adapter cannot be made
    HRESULT halResult = D3D_OK;             // CreateDevice on the HAL type
    HRESULT refResult = D3D_OK;             // CreateDevice on the reference type
    std::deque<HRESULT> cooperativeLevels;  // TestCooperativeLevel results, then D3D_OK (or
                                            // D3DERR_DEVICENOTRESET after a failed reset)
    std::deque<HRESULT> resetResults;       // Reset results, then D3D_OK
    std::deque<HRESULT> bufferResults;      // buffer creation results, then D3D_OK
    HRESULT clearResult = D3D_OK;
    bool pictureLost = false;  // the window lost its picture; TakePictureLost clears it
};

// One user-pointer draw: its vertices, the texture bound on stage 0 and the render states at
// that moment, for tests of what the draw side submits.
struct RecordedDraw {
    std::vector<uint8_t> vertices;  // vertexCount x stride bytes
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t primitiveCount = 0;
    platform::GpuTexture* texture = nullptr;  // stage 0
    DWORD vertexShader = 0;
    std::map<DWORD, DWORD> renderStates;

    // Vertex i read as a T (the caller's vertex layout).
    template <class T>
    T Vertex(int i) const {
        T v;
        std::memcpy(&v, vertices.data() + static_cast<size_t>(i) * stride, sizeof v);
        return v;
    }
    DWORD State(DWORD type) const {
        auto it = renderStates.find(type);
        return it == renderStates.end() ? 0xFFFFFFFFu : it->second;
    }
};

// What the fake saw, shared by the adapter and its device.
struct FakeDeviceLog {
    std::vector<std::string> calls;  // "CreateDevice HAL 68", "Reset", "Clear 3 ff000000", "BeginScene" ...
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;
    std::map<DWORD, D3DMATRIX> transforms;
    std::vector<D3DPRESENT_PARAMETERS> presentParams;  // at creation and at every reset
    platform::WindowRect windowRect{100, 50, 640, 480};
    std::vector<platform::WindowRect> windowRectsSet;
    int liveIndexBuffers = 0;
    int liveVertexBuffers = 0;
    int setRenderStateCalls = 0;
    std::map<DWORD, D3DLIGHT8> lights;
    std::map<DWORD, int> lightEnabled;
    DWORD vertexShader = 0;
    std::vector<float> constants = std::vector<float>(kVertexShaderConstantCount * 4, 0.0f);
    int liveShaders = 0;
    std::vector<RecordedDraw> draws;  // every DrawIndexedPrimitiveUP

    // Number of calls whose text starts with `prefix`.
    int Count(const std::string& prefix) const;
};

class FakeDevice {
public:
    // Installs the fake as the graphics module's adapter maker; the destructor restores the
    // default and releases the graphics device.
    explicit FakeDevice(FakeDeviceScript script = {});
    ~FakeDevice();
    FakeDeviceScript& Script() { return *script_; }
    FakeDeviceLog& Log() { return *log_; }

private:
    std::shared_ptr<FakeDeviceScript> script_;
    std::shared_ptr<FakeDeviceLog> log_;
};
