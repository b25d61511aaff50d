/*
 * Draws one textured model with its own transform, as a renderer with a priority. Init leaves it
 * disabled, so nothing appears until enabled is set.
 */
#include "scene3d/ModelRenderer.h"

#include "graphics/Device.h"
#include "graphics/RenderStates.h"
#include "graphics/Texture.h"
#include "scene3d/Scene3D.h"
#include "scene3d/Scene3DState.h"

int ModelRenderer::Init(int priority) {
    transform.Reset();
    // Builds the matrix at once, so that it matches the reset transform before the first draw.
    transform.BuildWorld();
    textures[0] = textures[1] = -1;
    enabled = 0;
    return Renderer::Init(priority);
}

void ModelRenderer::Draw() {
    if (!enabled) return;
    transform.ApplyWorld();
    SetRenderStates(ModelStates, TableCount(ModelStates));
    SetTextureStageStates(0, ModelStage, TableCount(ModelStage));
    const D3DMATRIX world = *transform.GetWorld();
    const D3DMATRIX view = *GetViewMatrix();
    const float* planes = GetClipPlanes();
    SetViewMatrix(&view);
    SetTextureByHandle(textures[0], 0);
    SetupObject3D(models[0].handle);
    // The second model and texture are kept but not drawn.
    models[0].Draw(world, view, planes);
}

void ModelRenderer::Release() {
    for (int i = 0; i < 2; ++i) {
        models[i].Release();
        // -1 marks an empty slot; resetting to it keeps a second Release from deleting the same
        // texture again.
        if (textures[i] != -1) DeleteTexture(textures[i]);
        textures[i] = -1;
    }
}

ModelRenderer& GetModelRenderer() { return Scene3D().modelRenderer; }
