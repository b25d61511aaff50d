/*
 * Draws a 3D object through a binary tree of boxes, skipping each subtree whose box is out of
 * view. The model starts the walk at its root only while its object is drawable.
 */
#include "scene3d/BTreeModel.h"

#include "graphics/Device.h"
#include "scene3d/Scene3D.h"

void BTreeNode::DeleteChildren() {
    children[0].reset();
    children[1].reset();
}

void BTreeNode::Draw(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) {
    if (!box.IsVisible(a, b, planes)) return;
    // A node with primitives of its own is drawn as a leaf and its children are not visited; one
    // without passes the call on to them.
    if (primitiveCount != 0) {
        platform::Device3D* device = GetDevice3D();
        if (!device || startIndex < 0 || primitiveCount < 0 || minVertexIndex < 0 || vertexCount < 0) return;
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<uint32_t>(minVertexIndex),
                                     static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(startIndex),
                                     static_cast<uint32_t>(primitiveCount));
        return;
    }
    for (auto& child : children) {
        if (child) child->Draw(a, b, planes);
    }
}

BTreeModel::~BTreeModel() { Release(); }

void BTreeModel::Release() {
    // A model that never held an object leaves the table alone, also at exit.
    if (handle != -1) DeleteObject3D(handle);
    // Resetting the handle keeps a second Release, such as the destructor's, from deleting the
    // object twice.
    handle = -1;
}

void BTreeModel::Draw(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) {
    if (IsObject3DDrawable(handle)) root.Draw(a, b, planes);
}
