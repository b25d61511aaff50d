/*
 * Loads the bone shaders, passes calls by handle on to the 3D objects and empties the 3D tables at
 * shutdown. The shader file and declaration tables are read in step, so entry i of each must
 * describe the same shader. The draw and set-up calls go through FindObject3D, which turns a bad
 * handle or an absent table into null; they then do nothing or give 0.
 */
#include "scene3d/Scene3D.h"

#include "graphics/Device.h"
#include "graphics/VertexShader.h"
#include "scene3d/Camera.h"
#include "scene3d/Light.h"

// The index is bones - 1, plus 4 for toon: three bones with toon is 2 + 4 = 6,
// VS_Bone3ToonAnime.vso.
const char* const kBoneShaderFiles[kBoneShaderCount] = {
    "VS_Bone1Anime.vso",     "VS_Bone2Anime.vso",     "VS_Bone3Anime.vso",     "VS_Bone4Anime.vso",
    "VS_Bone1ToonAnime.vso", "VS_Bone2ToonAnime.vso", "VS_Bone3ToonAnime.vso", "VS_Bone4ToonAnime.vso",
};

namespace {

// Position, blend weights (one fewer than the bones; none for one bone), blend indices,
// normal, texture coordinates; unused slots stay 0 after the end token.
constexpr DWORD kStream = D3DVSD_STREAM(0);
constexpr DWORD kPosition = D3DVSD_REG(0, D3DVSDT_FLOAT3);
// Four bytes in one DWORD, which reach the shader as floats from 0 to 1.
constexpr DWORD kIndices = D3DVSD_REG(2, D3DVSDT_D3DCOLOR);
constexpr DWORD kNormal = D3DVSD_REG(3, D3DVSDT_FLOAT3);
constexpr DWORD kTexCoord = D3DVSD_REG(4, D3DVSDT_FLOAT2);
constexpr DWORD kEnd = D3DVSD_END();
constexpr DWORD kWeights1 = D3DVSD_REG(1, D3DVSDT_FLOAT1);
constexpr DWORD kWeights2 = D3DVSD_REG(1, D3DVSDT_FLOAT2);
constexpr DWORD kWeights3 = D3DVSD_REG(1, D3DVSDT_FLOAT3);

}  // namespace

// Entry order sets the byte offsets, so it must match the vertex layout: with one bone the indices
// lie at 12 and the normal at 16; with three bones two weights come first, moving them to 20 and
// 24. The toon rows repeat the first four because they take the same vertices.
const DWORD kBoneShaderDeclarations[kBoneShaderCount][10] = {
    {kStream, kPosition, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights1, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights2, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights3, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights1, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights2, kIndices, kNormal, kTexCoord, kEnd},
    {kStream, kPosition, kWeights3, kIndices, kNormal, kTexCoord, kEnd},
};

namespace {

Object3D* FindObject3D(int handle) {
    HandleTable<Object3D>* table = FindObject3DTable();
    return table ? table->Get(handle) : nullptr;
}

}  // namespace

int* BoneShaderHandles() { return GetBoneShaders().Handles(); }

void BoneShaders::Load() {
    for (int i = 0; i < kBoneShaderCount; ++i)
        handles_[i] = LoadVertexShaderFile(kBoneShaderFiles[i], kBoneShaderDeclarations[i]);
}

void Init3D() {
    AddShutdownCallback(Shutdown3D);
    LoadBoneShaders();
}

void LoadBoneShaders() { GetBoneShaders().Load(); }

void Shutdown3D() {
    if (HandleTable<Object3D>* table = FindObject3DTable()) table->Clear();
    // Unlike the object lookup, these two reach their tables through Scene3D(), so the 3D state
    // must still be current.
    DeleteAllCameras();
    ClearLights();
}

int DeleteObject3D(int handle) {
    HandleTable<Object3D>* table = FindObject3DTable();
    return table ? table->Remove(handle) : 0;
}

void DrawObject3D(int handle) {
    if (Object3D* object = FindObject3D(handle)) object->Draw();
}

void SetupObject3D(int handle) {
    if (Object3D* object = FindObject3D(handle)) object->Setup();
}

void SetupObject3DSkin(int handle) {
    if (Object3D* object = FindObject3D(handle)) object->SetupSkin();
}

DWORD GetObject3DFVF(int handle) {
    Object3D* object = FindObject3D(handle);
    return object ? object->GetFVF() : 0;
}

int SetupObject3DBones(int handle) {
    Object3D* object = FindObject3D(handle);
    return object ? object->SetupBones() : 0;
}

int IsObject3DDrawable(int handle) {
    Object3D* object = FindObject3D(handle);
    return object ? object->drawable : 0;
}
