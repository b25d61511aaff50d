/*
 * Checks vertex shaders from file to device: a small token file is written to a temporary folder,
 * loaded into a handle, selected by that handle and released with the device. Constant tables are
 * tested the same way, against a fake device that logs calls as text and keeps the resulting
 * state. Each test must call Create first, since the fixture does not do it by itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Device.h"
#include "graphics/VertexShader.h"
#include "support/FakeDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

// Stream 0 feeds three floats to register 0; the end token closes the list, which carries no
// length.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};

// Three 4-byte tokens, so the file is 12 bytes, the first number in the logged CreateVertexShader
// calls.
std::vector<uint8_t> ShaderFile() {
    const DWORD tokens[] = {D3DVS_VERSION(1, 1), 0x00000001, D3DVS_END_TOKEN};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(tokens);
    return std::vector<uint8_t>(p, p + sizeof tokens);
}

class VertexShaderTest : public ::testing::Test {
protected:
    void Create(FakeDeviceScript script = {}) {
        fake_ = std::make_unique<FakeDevice>(script);
        // A failed ASSERT here leaves only Create, not the test that called it.
        ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    }
    std::unique_ptr<FakeDevice> fake_;
};

TEST_F(VertexShaderTest, LoadsALooseFileAndDeletesItsShaderWithTheDevice) {
    Create();
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("VS_Test.vso", ShaderFile());
    int handle = LoadVertexShaderFile("VS_Test.vso", kDeclaration);
    ASSERT_NE(handle, INVALID_HANDLE);
    EXPECT_EQ(fake_->Log().Count("CreateVertexShader 12 0"), 1);  // hardware processing: usage 0
    SetVertexShaderByHandle(handle);
    EXPECT_EQ(fake_->Log().vertexShader, VertexShaderTable().Get(handle)->DeviceHandle());
    SetVertexShaderByHandle(handle + 1);  // names nothing
    EXPECT_EQ(fake_->Log().vertexShader, VertexShaderTable().Get(handle)->DeviceHandle());
    // A reset leaves shaders alone; releasing the device deletes them.
    ASSERT_EQ(ResetDevice(), 0);
    EXPECT_EQ(fake_->Log().Count("DeleteVertexShader"), 0);
    ReleaseGraphicsDevice();
    EXPECT_EQ(fake_->Log().liveShaders, 0);
    EXPECT_EQ(VertexShaderTable().SlotCount(), 0);
}

TEST_F(VertexShaderTest, MissingOrRefusedFilesKeepNothing) {
    FakeDeviceScript software;
    software.vertexShaderVersion = 0;
    Create(software);
    TempDir dir;
    ScopedProgramFolder folder(dir);
    std::vector<uint8_t> odd = ShaderFile();
    // Now 11 bytes, no whole number of tokens. The log below shows it still reaches the device,
    // which refuses it; the missing file causes no create call.
    odd.pop_back();
    dir.Write("Odd.vso", odd);
    std::vector<uint8_t> bad = ShaderFile();
    bad[0] = 0;
    dir.Write("Bad.vso", bad);
    for (const char* name : {"Missing.vso", "Odd.vso", "Bad.vso"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadVertexShaderFile(name, kDeclaration), INVALID_HANDLE);
    }
    EXPECT_EQ(VertexShaderTable().SlotCount(), 0);
    // Software processing asks for software shaders.
    EXPECT_EQ(fake_->Log().Count("CreateVertexShader 11 10"), 1);
    EXPECT_EQ(fake_->Log().Count("CreateVertexShader 12 10"), 1);
}

TEST_F(VertexShaderTest, ConstantTables) {
    Create();
    VertexShaderConstantRecord records[3] = {};
    // A list whose first record has count 0 sets nothing.
    EXPECT_EQ(SetVertexShaderConstantTable(records), 0);
    EXPECT_EQ(fake_->Log().Count("SetVertexShaderConstant"), 0);

    records[0] = {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The third record is still zero, and its count of 0 ends the list.
    records[1] = {10, 1, {9, 9, 9, 9}};
    EXPECT_EQ(SetVertexShaderConstantTable(records), 0);
    EXPECT_EQ(fake_->Log().calls.back(), "SetVertexShaderConstant 10 1");
    // A register is four floats, so the record starting at register 4 puts its eighth value at 4 *
    // 4 + 7, the last float of register 5.
    EXPECT_EQ(fake_->Log().constants[4 * 4 + 7], 8.0f);
    EXPECT_EQ(fake_->Log().constants[10 * 4], 9.0f);

    // A failing record stops the list with its result; a record of more registers than
    // it holds values for is refused before it is read.
    records[0] = {94, 4, {}};
    // This record does reach the device, whose error is returned; the valid record after it is not
    // sent, as the last logged call shows.
    EXPECT_EQ(SetVertexShaderConstantTable(records), D3DERR_INVALIDCALL);
    EXPECT_EQ(fake_->Log().calls.back(), "SetVertexShaderConstant 94 4");
    records[0] = {0, 5, {}};
    // Emptied so that the check below can prove the refusal came before any device call.
    fake_->Log().calls.clear();
    EXPECT_EQ(SetVertexShaderConstantTable(records), D3DERR_INVALIDCALL);
    EXPECT_TRUE(fake_->Log().calls.empty());
    EXPECT_EQ(SetVertexShaderConstant(-1, records[0].values, 1), D3DERR_INVALIDCALL);
}

}  // namespace
