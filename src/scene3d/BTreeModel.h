#pragma once

// A 3D object whose triangles are split into a tree of index ranges: each node has up to two
// children and a box around everything below it, and subtrees outside the view volume are
// skipped. Nothing in the game fills one; there is no reader for the tree-model file.

#include <cstdint>
#include <memory>

#include "scene3d/BoundingBox.h"

class BTreeNode {
public:
    BTreeNode() = default;
    BTreeNode(const BTreeNode&) = delete;
    BTreeNode& operator=(const BTreeNode&) = delete;
    virtual ~BTreeNode() = default;

    // Deletes both children.
    void DeleteChildren();
    // Nothing when the box is outside; a leaf (primitive count not 0) draws its triangle
    // list from the buffers its 3D object set up; an inner node draws child 0, then child 1.
    void Draw(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes);

    BoundingBox box;
    std::unique_ptr<BTreeNode> children[2];
    int32_t startIndex = 0;
    int32_t primitiveCount = 0;  // 0 for an inner node
    int32_t minVertexIndex = 0;
    int32_t vertexCount = 0;
};

class BTreeModel {
public:
    BTreeModel() = default;
    BTreeModel(const BTreeModel&) = delete;
    BTreeModel& operator=(const BTreeModel&) = delete;
    // Releases the 3D object.
    virtual ~BTreeModel();

    // Deletes the 3D object; handle -1.
    void Release();
    // The tree, when the 3D object is drawable.
    void Draw(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes);

    int handle = -1;  // 3D object
    BTreeNode root;
};
