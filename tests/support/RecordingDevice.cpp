#include "support/RecordingDevice.h"

#include "graphics/Device.h"

namespace {

using Log = std::shared_ptr<RecordingLog>;

class RecordingDevice3D final : public platform::Device3D {
public:
    explicit RecordingDevice3D(Log log) : log_(std::move(log)) {}

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT Reset(const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
    HRESULT Clear(DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Present() override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& m) override {
        transforms_[type] = m;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* out) override {
        auto it = transforms_.find(type);
        if (it == transforms_.end()) return D3DERR_INVALIDCALL;
        *out = it->second;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override {
        log_->renderStates[type] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* out) override {
        auto it = log_->renderStates.find(type);
        *out = it == log_->renderStates.end() ? 0 : it->second;
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        log_->stageStates[{stage, type}] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* out) override {
        *out = log_->stageStates[{stage, type}];
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, platform::GpuTexture* texture) override {
        if (stage == 0) log_->stage0 = texture;
        return D3D_OK;
    }
    HRESULT SetLight(DWORD, const D3DLIGHT8&) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, int) override { return D3D_OK; }
    HRESULT CreateIndexBuffer(uint32_t, DWORD, D3DFORMAT, D3DPOOL, std::unique_ptr<platform::GpuIndexBuffer>*) override {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    HRESULT CreateVertexBuffer(uint32_t, DWORD, DWORD, D3DPOOL, std::unique_ptr<platform::GpuVertexBuffer>*) override {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    HRESULT SetStreamSource(DWORD, platform::GpuVertexBuffer*, uint32_t) override { return D3D_OK; }
    HRESULT SetIndices(platform::GpuIndexBuffer*, uint32_t) override { return D3D_OK; }
    HRESULT CreateVertexShader(const DWORD*, const DWORD*, uint32_t, DWORD*, DWORD) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT DeleteVertexShader(DWORD) override { return D3D_OK; }
    HRESULT SetVertexShader(DWORD handle) override {
        log_->vertexShader = handle;
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3D_OK; }
    HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, uint32_t, uint32_t vertexCount, uint32_t primitiveCount,
                                   const void*, D3DFORMAT, const void* vertices, uint32_t stride) override {
        RecordedDraw d;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        d.vertices.assign(bytes, bytes + static_cast<size_t>(vertexCount) * stride);
        d.stride = stride;
        d.vertexCount = vertexCount;
        d.primitiveCount = primitiveCount;
        d.texture = log_->stage0;
        d.vertexShader = log_->vertexShader;
        d.renderStates = log_->renderStates;
        log_->draws.push_back(std::move(d));
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, uint32_t, uint32_t, uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT ReadBackBuffer(std::vector<uint32_t>*, int*, int*) override { return D3DERR_INVALIDCALL; }
    void SimulateLoss(int) override {}

private:
    Log log_;
    std::map<DWORD, D3DMATRIX> transforms_;
};

class RecordingDirect3D final : public platform::Direct3D {
public:
    RecordingDirect3D(Log log, uint32_t maxTexture) : log_(std::move(log)), maxTexture_(maxTexture) {}
    HRESULT GetAdapterDisplayMode(D3DDISPLAYMODE* out) override {
        *out = {1920, 1080, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DDEVTYPE type, D3DCAPS8* out) override {
        *out = {};
        out->DeviceType = type;
        out->MaxTextureWidth = out->MaxTextureHeight = maxTexture_;
        return D3D_OK;
    }
    HRESULT CheckDeviceFormat(D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3D_OK; }
    HRESULT CreateDevice(D3DDEVTYPE, platform::Window*, DWORD, D3DPRESENT_PARAMETERS*,
                         std::unique_ptr<platform::Device3D>* out) override {
        *out = std::make_unique<RecordingDevice3D>(log_);
        return D3D_OK;
    }
    platform::WindowRect GetWindowRect(platform::Window*) override { return {}; }
    void SetWindowRect(platform::Window*, const platform::WindowRect&) override {}

private:
    Log log_;
    uint32_t maxTexture_;
};

}  // namespace

RecordingDevice::RecordingDevice(uint32_t maxTextureSize) : log_(std::make_shared<RecordingLog>()) {
    std::shared_ptr<RecordingLog> log = log_;
    SetDirect3DFactory([log, maxTextureSize]() -> std::unique_ptr<platform::Direct3D> {
        return std::make_unique<RecordingDirect3D>(log, maxTextureSize);
    });
    createResult_ = CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16);
}

RecordingDevice::~RecordingDevice() {
    ReleaseGraphicsDevice();
    SetDirect3DFactory(nullptr);
}
