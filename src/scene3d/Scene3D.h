#pragma once

// The 3D start-up and shutdown, the bone shaders and the table of 3D objects.

#include "graphics/HandleTable.h"
#include "platform/D3DTypes.h"

// A drawable 3D object as its users see it.
class Object3D {
public:
    virtual ~Object3D() = default;
    virtual void Draw() = 0;
    // Before an unskinned draw.
    virtual void Setup() = 0;
    // Before a skinned draw and before a model item's draw.
    virtual void SetupSkin() = 0;
    // The mesh's vertex format.
    virtual DWORD GetFVF() = 0;
    // After the skinned set-up, before a skinned draw.
    virtual int SetupBones() = 0;

    int drawable = 0;  // non-zero lets a partitioned model draw the object
};

HandleTable<Object3D>& Object3DTable();

// A 3D object deleted after its engine is gone finds no table rather than a dead one: the
// running engine's table, or null.
HandleTable<Object3D>* FindObject3DTable();

constexpr int kBoneShaderCount = 8;

// The bone shaders' vertex-shader handles by (bones per vertex - 1) + 4 for the toon
// variants; -1 when the file was missing or refused.
class BoneShaders {
public:
    int* Handles() { return handles_; }
    // Loads the eight files; a missing or refused one leaves its handle at -1.
    void Load();

private:
    int handles_[kBoneShaderCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The running engine's bone shaders.
BoneShaders& GetBoneShaders();
int* BoneShaderHandles();
// The shader files and their declarations, in the same order.
extern const char* const kBoneShaderFiles[kBoneShaderCount];
extern const DWORD kBoneShaderDeclarations[kBoneShaderCount][10];

// Registers Shutdown3D with the device, then loads the bone shaders.
void Init3D();
void LoadBoneShaders();
// Deletes every 3D object, camera and light.
void Shutdown3D();

// 1, or 0 when the handle names no object.
int DeleteObject3D(int handle);
// Bad handles do nothing, and give 0.
void DrawObject3D(int handle);
void SetupObject3D(int handle);
void SetupObject3DSkin(int handle);
DWORD GetObject3DFVF(int handle);
int SetupObject3DBones(int handle);
int IsObject3DDrawable(int handle);
