#pragma once

// A renderer that draws the first of its two tree models each frame while enabled. Nothing
// enables it or registers it; the one instance lives for the whole program.

#include "graphics/Renderer.h"
#include "scene3d/BTreeModel.h"
#include "scene3d/Transform.h"

class ModelRenderer final : public Renderer {
public:
    ModelRenderer() = default;
    ~ModelRenderer() override = default;

    // Resets and builds its transform, drops both textures, disabled; registers with the
    // priority. Returns 1.
    int Init(int priority) override;
    // While enabled: its world, the model states, texture 0 and model 0 culled against the
    // view volume.
    void Draw() override;
    // Both models released, with their textures.
    void Release() override;
    void PrepareFrame() override {}
    // Disabled it draws nothing; enabled its frames are always drawn.
    bool SignFrame(FrameSignature&) const override { return enabled_ == 0; }

    // Nothing in the program enables it; the 3D side and tests may.
    void SetEnabled(int enabled) { enabled_ = enabled; }
    // Model 0 or 1 (another index is our own mistake).
    BTreeModel& Model(int index) { return models_[index]; }
    Transform& WorldTransform() { return transform_; }

private:
    int enabled_ = 0;
    BTreeModel models_[2];
    int textures_[2] = {-1, -1};
    Transform transform_;
};

// The running engine's model renderer.
ModelRenderer& GetModelRenderer();
