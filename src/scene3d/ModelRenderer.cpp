/*
 * Draws model 0 with its own world transform, the model states and texture 0. Init leaves it
 * disabled, so Draw returns at once until SetEnabled gets a non-zero value.
 */
#include "scene3d/ModelRenderer.h"

#include "graphics/Device.h"
#include "graphics/RenderStates.h"
#include "graphics/Texture.h"
#include "scene3d/Scene3D.h"

int ModelRenderer::Init(int priority) {
    transform_.Reset();
    transform_.BuildWorld();
    textures_[0] = textures_[1] = -1;
    enabled_ = 0;
    return Renderer::Init(priority);
}

void ModelRenderer::Draw() {
    if (!enabled_) return;
    transform_.ApplyWorld();
    SetRenderStates(ModelStates, TableCount(ModelStates));
    SetTextureStageStates(0, ModelStage, TableCount(ModelStage));
    // Copies, so that SetViewMatrix gets a local matrix rather than the pointer GetViewMatrix
    // returned.
    const D3DMATRIX world = *transform_.GetWorld();
    const D3DMATRIX view = *GetViewMatrix();
    const float* planes = GetClipPlanes();
    SetViewMatrix(&view);
    SetTextureByHandle(textures_[0], 0);
    SetupObject3D(models_[0].handle);
    // The second model and texture are kept but not drawn.
    models_[0].Draw(world, view, planes);
}

void ModelRenderer::Release() {
    for (int i = 0; i < 2; ++i) {
        models_[i].Release();
        if (textures_[i] != -1) DeleteTexture(textures_[i]);
        // -1 marks an empty slot, so a second Release deletes no texture twice.
        textures_[i] = -1;
    }
}
