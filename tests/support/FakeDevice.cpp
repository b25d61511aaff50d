/*
 * Answers the graphics module's device calls from a script and records them in a log, without
 * drawing anything. FakeDevice installs a factory that makes a FakeDirect3D, which in turn makes
 * FakeDevice3D objects, and these make the buffers. The script and the log are shared by pointer
 * along that chain, so a test can change results while a device is running and read the log after
 * the device is gone. Scripted failures are taken from queues in call order, and an empty queue
 * means success.
 */
#include "support/FakeDevice.h"

#include <cstdio>
#include <cstring>

#include "graphics/Device.h"
#include "platform/DeviceTesting.h"

namespace {

using Script = std::shared_ptr<FakeDeviceScript>;
using Log = std::shared_ptr<FakeDeviceLog>;

// Each queued result is used once. With one failure in resetResults, the first Reset fails and the
// second returns D3D_OK.
HRESULT Next(std::deque<HRESULT>& queue) {
    if (queue.empty()) return D3D_OK;
    HRESULT hr = queue.front();
    queue.pop_front();
    return hr;
}

// Lowercase without prefix or padding, so 0xFF000000 becomes ff000000 and 68 becomes 44. Eight
// digits and the terminator fit the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// Memory behind both buffer kinds. It allows one lock at a time and refuses an Unlock without a
// Lock, so unbalanced pairs show up as D3DERR_INVALIDCALL.
class Bytes {
public:
    explicit Bytes(uint32_t length) : data_(length) {}
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out) {
        // Offset 0 with size 0 means the whole buffer, as in Direct3D.
        if (offset == 0 && size == 0) size = static_cast<uint32_t>(data_.size());
        // The size is compared with what remains after the offset, because offset + size could
        // wrap. In a buffer of 100 bytes, offset 60 with size 50 fails since only 40 remain. A
        // refused lock leaves the state and the output pointer untouched.
        if (locked_ || offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
        locked_ = true;
        *out = data_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() {
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
    }
    uint32_t Length() const { return static_cast<uint32_t>(data_.size()); }

private:
    std::vector<uint8_t> data_;
    bool locked_ = false;
};

// The constructor and destructor keep the log's live count in step, so a test can find buffers
// that were not released. Holding the log by shared pointer lets a buffer outlive its device.
class FakeIndexBuffer final : public platform::GpuIndexBuffer {
public:
    FakeIndexBuffer(uint32_t length, D3DFORMAT format, Log log) : bytes_(length), format_(format), log_(log) {
        ++log_->liveIndexBuffers;
    }
    ~FakeIndexBuffer() override { --log_->liveIndexBuffers; }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD) override { return bytes_.Lock(offset, size, out); }
    HRESULT Unlock() override { return bytes_.Unlock(); }
    uint32_t Length() const override { return bytes_.Length(); }
    D3DFORMAT Format() const override { return format_; }

private:
    Bytes bytes_;
    D3DFORMAT format_;
    Log log_;
};

class FakeVertexBuffer final : public platform::GpuVertexBuffer {
public:
    FakeVertexBuffer(uint32_t length, Log log) : bytes_(length), log_(log) { ++log_->liveVertexBuffers; }
    ~FakeVertexBuffer() override { --log_->liveVertexBuffers; }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD) override { return bytes_.Lock(offset, size, out); }
    HRESULT Unlock() override { return bytes_.Unlock(); }
    uint32_t Length() const override { return bytes_.Length(); }

private:
    Bytes bytes_;
    Log log_;
};

// Render states, transforms, lights and shader constants are stored in the shared log and so
// outlast the device. Bound textures, the next shader number and the pending reset belong to one
// device object.
class FakeDevice3D final : public platform::Device3D, public platform::DeviceLossSimulation {
public:
    FakeDevice3D(Script script, Log log) : script_(script), log_(log) {}
    // Recorded on destruction, so a test can check when the release came relative to other calls.
    ~FakeDevice3D() override { log_->calls.push_back("DeviceReleased"); }

    HRESULT TestCooperativeLevel() override {
        // Scripted levels take precedence over needsReset_. Only when they run out does the
        // outcome of the last Reset decide the answer.
        if (!script_->cooperativeLevels.empty()) return Next(script_->cooperativeLevels);
        return needsReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
    }
    // A failed reset leaves the device waiting for another one.
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override {
        log_->calls.push_back("Reset");
        log_->presentParams.push_back(params);
        HRESULT hr = Next(script_->resetResults);
        needsReset_ = hr < 0;
        return hr;
    }
    HRESULT Clear(DWORD flags, D3DCOLOR color, float, DWORD) override {
        log_->calls.push_back("Clear " + Hex(flags) + " " + Hex(color));
        return script_->clearResult;
    }
    HRESULT BeginScene() override {
        log_->calls.push_back("BeginScene");
        return D3D_OK;
    }
    HRESULT EndScene() override {
        log_->calls.push_back("EndScene");
        return D3D_OK;
    }
    HRESULT SetScissorRect(const int* r) override {
        log_->calls.push_back(r ? "Scissor " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " " +
                                      std::to_string(r[2]) + " " + std::to_string(r[3])
                                : std::string("Scissor none"));
        return D3D_OK;
    }
    // Reading the flag clears it, so one loss is reported once.
    bool TakePictureLost() override {
        const bool lost = script_->pictureLost;
        script_->pictureLost = false;
        return lost;
    }
    HRESULT Present() override {
        log_->calls.push_back("Present");
        return D3D_OK;
    }
    HRESULT PresentRegion(const int* r) override {
        // Without a region the log gets a plain "Present". Count("Present") therefore counts both
        // forms, while Count("Present ") counts only those with a region.
        if (!r) return Present();
        log_->calls.push_back("Present " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " " +
                              std::to_string(r[2]) + " " + std::to_string(r[3]));
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix) override {
        log_->calls.push_back("SetTransform " + std::to_string(type));
        log_->transforms[type] = matrix;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* out) override {
        // A transform that was never set is an error, unlike render and stage states, which read
        // as 0.
        auto it = log_->transforms.find(type);
        if (it == log_->transforms.end()) return D3DERR_INVALIDCALL;
        *out = it->second;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override {
        // Counts repeated sets of the same value too, which the map of states cannot show.
        ++log_->setRenderStateCalls;
        log_->renderStates[type] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* out) override {
        // An unset state reads as 0 here, whereas RecordedDraw::State returns 0xFFFFFFFF for it.
        auto it = log_->renderStates.find(type);
        *out = it == log_->renderStates.end() ? 0 : it->second;
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        log_->stageStates[{stage, type}] = value;
        return D3D_OK;
    }
    // operator[] creates a missing entry with 0, so reading an unset state also adds it to the
    // log's map.
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* out) override {
        *out = log_->stageStates[{stage, type}];
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, platform::GpuTexture* texture) override {
        log_->calls.push_back("SetTexture " + std::to_string(stage));
        // Stages from 8 up are logged and accepted but not stored; GetTexture returns null for
        // them.
        if (stage < 8) textures_[stage] = texture;
        return D3D_OK;
    }
    platform::GpuTexture* GetTexture(DWORD stage) override { return stage < 8 ? textures_[stage] : nullptr; }
    HRESULT SetLight(DWORD index, const D3DLIGHT8& light) override {
        log_->lights[index] = light;
        return D3D_OK;
    }
    HRESULT LightEnable(DWORD index, int enable) override {
        log_->lightEnabled[index] = enable;
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(uint32_t length, DWORD, D3DFORMAT format, D3DPOOL pool,
                              std::unique_ptr<platform::GpuIndexBuffer>* out) override {
        // Logged before the result is known, so failed attempts are counted as well.
        log_->calls.push_back("CreateIndexBuffer " + std::to_string(length) + " " + std::to_string(pool));
        // Index and vertex buffers share this queue. With D3D_OK followed by a failure, the second
        // buffer created fails, whichever kind it is.
        HRESULT hr = Next(script_->bufferResults);
        if (hr < 0) return hr;
        *out = std::make_unique<FakeIndexBuffer>(length, format, log_);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(uint32_t length, DWORD, DWORD, D3DPOOL pool,
                               std::unique_ptr<platform::GpuVertexBuffer>* out) override {
        log_->calls.push_back("CreateVertexBuffer " + std::to_string(length) + " " + std::to_string(pool));
        HRESULT hr = Next(script_->bufferResults);
        if (hr < 0) return hr;
        *out = std::make_unique<FakeVertexBuffer>(length, log_);
        return D3D_OK;
    }
    HRESULT SetStreamSource(DWORD, platform::GpuVertexBuffer*, uint32_t) override { return D3D_OK; }
    HRESULT SetIndices(platform::GpuIndexBuffer*, uint32_t) override { return D3D_OK; }
    // The handle is the running number shifted left with the low bit set, giving 3, 5, 7 and so
    // on. Direct3D 8 vertex format codes leave that bit clear, so a handle cannot be mistaken for
    // one.
    HRESULT CreateVertexShader(const DWORD*, const DWORD* function, uint32_t functionBytes, DWORD* handle,
                               DWORD usage) override {
        log_->calls.push_back("CreateVertexShader " + std::to_string(functionBytes) + " " + Hex(usage));
        // Accepts only whole 32-bit tokens, at least two of them, beginning with the version 1.1
        // token. A refused function uses up no handle and leaves liveShaders unchanged.
        if (!function || functionBytes < 8 || functionBytes % 4 || function[0] != D3DVS_VERSION(1, 1))
            return D3DERR_INVALIDCALL;
        *handle = (nextShader_++ << 1) | 1;
        ++log_->liveShaders;
        return D3D_OK;
    }
    HRESULT DeleteVertexShader(DWORD handle) override {
        log_->calls.push_back("DeleteVertexShader " + Hex(handle));
        --log_->liveShaders;
        return D3D_OK;
    }
    HRESULT SetVertexShader(DWORD handle) override {
        log_->vertexShader = handle;
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override {
        log_->calls.push_back("SetVertexShaderConstant " + std::to_string(reg) + " " + std::to_string(count));
        // reg is checked first so that the subtraction in the second test cannot wrap below zero.
        // A range ending exactly at the last register is accepted.
        if (reg > static_cast<DWORD>(kVertexShaderConstantCount) ||
            count > static_cast<DWORD>(kVertexShaderConstantCount) - reg)
            return D3DERR_INVALIDCALL;
        // One register is four floats, or 16 bytes: register 4 starts at constants[16], and a
        // count of 2 copies 32 bytes.
        std::memcpy(&log_->constants[reg * 4], data, count * 16);
        return D3D_OK;
    }
    HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, uint32_t, uint32_t vertexCount, uint32_t primitiveCount,
                                   const void*, D3DFORMAT, const void* vertices, uint32_t stride) override {
        log_->calls.push_back("DrawIndexedPrimitiveUP");
        RecordedDraw d;
        // The vertices are copied because the memory belongs to the caller and may be reused after
        // the call. The index data is not recorded.
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        d.vertices.assign(bytes, bytes + static_cast<size_t>(vertexCount) * stride);
        d.stride = stride;
        d.vertexCount = vertexCount;
        d.primitiveCount = primitiveCount;
        // Only the pointer is kept; the record does not keep the texture alive.
        d.texture = textures_[0];
        // The shader and the states are copied at this moment, so later changes do not alter an
        // earlier draw.
        d.vertexShader = log_->vertexShader;
        d.renderStates = log_->renderStates;
        log_->draws.push_back(std::move(d));
        return D3D_OK;
    }
    // Draws from bound buffers leave only this line of text and no RecordedDraw.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override {
        log_->calls.push_back("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(minIndex) + " " +
                              std::to_string(vertexCount) + " " + std::to_string(startIndex) + " " +
                              std::to_string(primitiveCount));
        return D3D_OK;
    }
    HRESULT ReadBackBuffer(std::vector<uint32_t>*, int*, int*) override { return D3DERR_INVALIDCALL; }
    // Appends to the levels already scripted. SimulateLoss(2) makes the next checks return lost,
    // lost and then not reset, provided the queue was empty.
    void SimulateLoss(int lostChecks) override {
        for (int i = 0; i < lostChecks; ++i) script_->cooperativeLevels.push_back(D3DERR_DEVICELOST);
        script_->cooperativeLevels.push_back(D3DERR_DEVICENOTRESET);
    }

private:
    Script script_;
    Log log_;
    DWORD nextShader_ = 1;
    // Borrowed pointers, null until a texture is set.
    platform::GpuTexture* textures_[8] = {};
    bool needsReset_ = false;
};

class FakeDirect3D final : public platform::Direct3D {
public:
    FakeDirect3D(Script script, Log log) : script_(script), log_(log) {}
    // The size and refresh rate are fixed; only the desktop format comes from the script.
    HRESULT GetAdapterDisplayMode(D3DDISPLAYMODE* out) override {
        *out = {1920, 1080, 60, script_->desktopFormat};
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DDEVTYPE type, D3DCAPS8* out) override {
        *out = {};
        out->DeviceType = type;
        out->MaxTextureWidth = out->MaxTextureHeight = script_->maxTextureSize;
        out->VertexShaderVersion = script_->vertexShaderVersion;
        // The same limit that SetVertexShaderConstant enforces.
        out->MaxVertexShaderConst = kVertexShaderConstantCount;
        return D3D_OK;
    }
    // Every format is accepted, so a device choice is never turned down here.
    HRESULT CheckDeviceFormat(D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3D_OK; }
    HRESULT CreateDevice(D3DDEVTYPE type, platform::Window*, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         std::unique_ptr<platform::Device3D>* out) override {
        // The type, flags and parameters are recorded before the scripted result is applied. If
        // HAL fails and the caller tries the reference type, the log holds both attempts and two
        // sets of parameters. Any type other than HAL is written as REF.
        log_->calls.push_back(std::string("CreateDevice ") + (type == D3DDEVTYPE_HAL ? "HAL " : "REF ") + Hex(flags));
        log_->presentParams.push_back(*params);
        HRESULT hr = type == D3DDEVTYPE_HAL ? script_->halResult : script_->refResult;
        if (hr < 0) return hr;
        *out = std::make_unique<FakeDevice3D>(script_, log_);
        return D3D_OK;
    }
    platform::WindowRect GetWindowRect(platform::Window*) override { return log_->windowRect; }
    // The request is only recorded. GetWindowRect keeps returning the log's windowRect until the
    // test changes it.
    void SetWindowRect(platform::Window*, const platform::WindowRect& rect) override {
        log_->windowRectsSet.push_back(rect);
    }

private:
    Script script_;
    Log log_;
};

}  // namespace

int FakeDeviceLog::Count(const std::string& prefix) const {
    int n = 0;
    // compare gives 0 only when the call begins with the whole prefix, and each match adds 1. An
    // empty prefix counts every call.
    for (const std::string& call : calls) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
}

FakeDevice::FakeDevice(FakeDeviceScript script)
    : script_(std::make_shared<FakeDeviceScript>(std::move(script))), log_(std::make_shared<FakeDeviceLog>()) {
    // The factory captures the shared pointers rather than this, so the adapters and devices it
    // makes hold the script and log themselves.
    std::shared_ptr<FakeDeviceScript> s = script_;
    std::shared_ptr<FakeDeviceLog> l = log_;
    SetDirect3DFactory([s, l]() -> std::unique_ptr<platform::Direct3D> {
        // Read at each call, so a change made through Script() after construction still takes
        // effect.
        if (s->adapterFails) return nullptr;
        return std::make_unique<FakeDirect3D>(s, l);
    });
}

FakeDevice::~FakeDevice() {
    // The device goes first, so that no fake device is left in the graphics module once the
    // default factory is back.
    ReleaseGraphicsDevice();
    SetDirect3DFactory(nullptr);
}
