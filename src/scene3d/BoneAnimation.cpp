/*
 * Loads a bone tree with its key frames and turns a chosen pose into the matrices that a skinning
 * vertex shader reads. LoadFromFile fills keys_, bind_ and the tree; SetFrame or BlendFrames then
 * writes a pose into current_, BuildLocalMatrices turns it into one matrix per bone, and the tree
 * multiplies these down from the root into skin_. BeginSkinnedDraw uploads skin_, and
 * EndSkinnedDraw resets the blending states after the draw. World and view matrices come from the
 * shared GetSkinSpace and must be set before the skin matrices are computed, since they are
 * multiplied into them.
 */
#include "scene3d/BoneAnimation.h"

#include <cmath>
#include <cstring>

#include "archive/ArchiveFile.h"
#include "graphics/Device.h"
#include "graphics/VertexShader.h"
#include "platform/ByteReader.h"
#include "scene3d/Scene3D.h"

using platform::MatrixMultiply;
using platform::ReadLe32;

namespace {

constexpr char kMagic[16] = {'Q', 'U', 'O', 'R', 'V', 'E', 'L', '_', '3', 'D', '_', 'A', 'N', 'I', 'M', 'E'};
// The 16 magic bytes and four 32-bit words: frame count, bone count, matrix count and the one kept
// in reserved_.
constexpr size_t kHeaderSize = 32;
constexpr size_t kMatrixSize = 64;
// Ten floats: a rotation of four, a scale of three and a translation of three. Keys are read
// straight into BoneKey objects, so the struct must keep this size.
constexpr size_t kKeySize = 40;
// Four 32-bit values: key index, matrix index, child count and name length. The name follows, then
// a matrix if the matrix index is -1.
constexpr size_t kNodeHeaderSize = 16;
constexpr int kMaxNameLength = 255;
// Deeper trees than this are refused rather than recursed into.
constexpr int kMaxDepth = 256;

}  // namespace

// The file's bytes from the bone tree on, with the counts that node indexes must fall within.
class BoneReader {
public:
    platform::ByteReader bytes;
    int bones;
    int matrices;
};

// Destroys the whole subtree, so pointers that the Find methods returned into it become invalid.
// This node's name and matrix index stay as they were.
void BoneNode::ReleaseChildren() {
    children_.clear();
    childCount_ = 0;
    keyIndex_ = 0;
}

// Searches depth first, a node before its children, so the first of several equal names in file
// order wins. Returns null when none matches.
BoneNode* BoneNode::FindByName(const std::string& name) {
    if (name_ == name) return this;
    for (BoneNode& child : children_) {
        if (BoneNode* found = child.FindByName(name)) return found;
    }
    return nullptr;
}

// Loading checks the range of key indexes but not that they differ, so with duplicates the first
// node in file order is returned.
BoneNode* BoneNode::FindByIndex(int keyIndex) {
    if (keyIndex_ == keyIndex) return this;
    for (BoneNode& child : children_) {
        if (BoneNode* found = child.FindByIndex(keyIndex)) return found;
    }
    return nullptr;
}

// Reads this node and then, recursively, its children, which follow it in the file depth first.
// counter holds the nodes still allowed and is shared by the whole tree. A false result can leave
// a partly filled tree, which LoadFromFile clears.
bool BoneNode::Load(BoneReader& reader, int& counter, int depth) {
    children_.clear();
    childCount_ = 0;
    if (depth > kMaxDepth || counter <= 0) return false;  // deeper than the cap, or one node too many
    depth_ = depth;
    platform::ByteReader& in = reader.bytes;
    int32_t key = 0, matrix = 0, children = 0, nameLength = 0;
    if (!in.ReadI32(key) || !in.ReadI32(matrix) || !in.ReadI32(children) || !in.ReadI32(nameLength)) return false;
    // Combine indexes the local matrices with this value unchecked, so an index outside the bone
    // count must be refused here.
    if (key < 0 || key >= reader.bones) return false;
    // -1 is allowed and means that the node moves its children but fills no skin matrix.
    if (matrix < -1 || matrix >= reader.matrices) return false;
    if (nameLength < 0 || nameLength > kMaxNameLength) return false;
    char name[kMaxNameLength] = {};
    if (!in.ReadBytes(name, static_cast<size_t>(nameLength))) return false;
    // strnlen ends the name at its first zero byte, if it has one within nameLength, so padding
    // does not spoil the comparison in FindByName.
    name_.assign(name, strnlen(name, static_cast<size_t>(nameLength)));
    keyIndex_ = key;
    matrixIndex_ = matrix;
    if (matrix == -1 && !in.ReadBytes(&fixedMatrix_, kMatrixSize)) return false;
    // With 3 bones, a root with two leaves brings the counter from 3 to 2, and the leaves bring it
    // to 0, which LoadFromFile requires.
    --counter;
    if (children <= 0) return true;
    // Every child is one more node of the B: more children than nodes left cannot load.
    if (children > counter) return false;
    // Made at full size before any child loads, so the nodes do not move while the recursion fills
    // them.
    children_ = std::vector<BoneNode>(static_cast<size_t>(children));
    childCount_ = children;
    for (BoneNode& child : children_) {
        if (!child.Load(reader, counter, depth + 1)) return false;
    }
    return true;
}

// Matrices apply from left to right: a bone's own transform comes first, then its parent's. A node
// must therefore be combined before its children, which take its combined_ as their parent.
void BoneNode::Combine(D3DMATRIX* skin, const D3DMATRIX* local, const D3DMATRIX* bind, const D3DMATRIX& parent) {
    // Loading checked the indexes against the counts the arrays were made with.
    combined_ = MatrixMultiply(local[keyIndex_], parent);
    // The bind matrix is applied to the vertex first, then the posed bone. If two nodes name the
    // same matrix, the later one in the tree overwrites the earlier.
    if (matrixIndex_ != -1) skin[matrixIndex_] = MatrixMultiply(bind[matrixIndex_], combined_);
    for (BoneNode& child : children_) child.Combine(skin, local, bind, combined_);
}

BoneAnimation::~BoneAnimation() { Clear(); }

// Leaves the empty state that the other methods rely on: with frameCount_ 0 each SetFrame and
// BlendFrames returns at once, and with boneCount_ 0 nothing is combined.
void BoneAnimation::Clear() {
    keys_.clear();
    keys_.shrink_to_fit();
    current_.clear();
    current_.shrink_to_fit();
    bind_.clear();
    bind_.shrink_to_fit();
    skin_.clear();
    skin_.shrink_to_fit();
    local_.clear();
    local_.shrink_to_fit();
    frameCount_ = 0;
    boneCount_ = 0;
    matrixCount_ = 0;
    root_.ReleaseChildren();
}

// Returns 1 on success and 0 on failure. A missing file or wrong magic keeps the animation loaded
// before; any later failure leaves the object empty.
int BoneAnimation::LoadFromFile(const char* fileName) {
    if (!fileName) return 0;
    ArchiveFile file;
    const uint8_t* data = file.Load(fileName);
    if (!data) return 0;
    const size_t size = file.GetSize();
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return 0;
    Clear();
    if (size < kHeaderSize) return 0;
    const uint64_t frames = ReadLe32(data + 16), bones = ReadLe32(data + 20), matrices = ReadLe32(data + 24);
    // Every count must fit the file before anything is made: each bone is a node of at least
    // 16 bytes, and the keys follow the tree.
    if (bones == 0 || bones > size / kNodeHeaderSize || matrices > kMaxSkinMatrices) return 0;
    // Dividing instead of multiplying keeps frames * bones from overflowing. If frames alone
    // exceeds size / 40, the quotient is 0 and every bone count is refused.
    if (frames != 0 && bones > size / kKeySize / frames) return 0;
    // Names and fixed matrices are not counted, so this is a lower bound; ByteReader's checks
    // catch the rest. 2 bones, 1 matrix and 10 frames need 32 + 64 + 32 + 800 = 928 bytes.
    const uint64_t needed = kHeaderSize + kMatrixSize * matrices + kNodeHeaderSize * bones + kKeySize * frames * bones;
    if (needed > size) return 0;

    reserved_ = ReadLe32(data + 28);
    keys_.resize(static_cast<size_t>(frames * bones));
    current_.resize(static_cast<size_t>(bones));
    local_.resize(static_cast<size_t>(bones), platform::MatrixIdentity());
    bind_.resize(static_cast<size_t>(matrices));
    skin_.resize(static_cast<size_t>(matrices), platform::MatrixIdentity());
    if (matrices) std::memcpy(bind_.data(), data + kHeaderSize, static_cast<size_t>(kMatrixSize * matrices));

    const size_t treeStart = static_cast<size_t>(kHeaderSize + kMatrixSize * matrices);
    // The reader starts behind the bind matrices and runs to the end of the file. The tree's
    // length is known only once it is read, so the keys are taken from where the tree ends.
    BoneReader reader{platform::ByteReader(data + treeStart, size - treeStart), static_cast<int>(bones),
                      static_cast<int>(matrices)};
    int counter = static_cast<int>(bones);
    const size_t keyBytes = static_cast<size_t>(kKeySize * frames * bones);
    // The order matters: the tree must be read before the keys. A counter above 0 means that the
    // tree has fewer nodes than the header promised.
    if (!root_.Load(reader, counter, 0) || counter != 0 || !reader.bytes.ReadBytes(keys_.data(), keyBytes)) {
        Clear();
        return 0;
    }
    frameCount_ = static_cast<int>(frames);
    boneCount_ = static_cast<int>(bones);
    matrixCount_ = static_cast<int>(matrices);
    return 1;
}

void BoneAnimation::SetFrame(int frame) {
    if (frame < 0 || frame >= frameCount_) return;
    // Keys lie frame by frame, one per bone: with 20 bones, frame 3 starts at key 60. This changes
    // only the pose; BuildLocalMatrices must follow before the skin matrices show it.
    std::memcpy(current_.data(), &keys_[static_cast<size_t>(frame) * boneCount_], sizeof(BoneKey) * boneCount_);
}

// Writes the pose between frames a and b; if either is out of range the old pose stays. t is not
// clamped: 0 gives a and 1 gives b, and a scale going from 1 to 3 is 1.5 at t = 0.25.
void BoneAnimation::BlendFrames(int a, int b, float t) {
    if (a < 0 || a >= frameCount_ || b < 0 || b >= frameCount_) return;
    const BoneKey* ka = &keys_[static_cast<size_t>(a) * boneCount_];
    const BoneKey* kb = &keys_[static_cast<size_t>(b) * boneCount_];
    for (int i = 0; i < boneCount_; ++i) {
        BoneKey& out = current_[static_cast<size_t>(i)];
        out.rotation = platform::QuaternionSlerp(ka[i].rotation, kb[i].rotation, t);
        out.scale = {ka[i].scale.x + (kb[i].scale.x - ka[i].scale.x) * t,
                     ka[i].scale.y + (kb[i].scale.y - ka[i].scale.y) * t,
                     ka[i].scale.z + (kb[i].scale.z - ka[i].scale.z) * t};
        out.translation = {ka[i].translation.x + (kb[i].translation.x - ka[i].translation.x) * t,
                           ka[i].translation.y + (kb[i].translation.y - ka[i].translation.y) * t,
                           ka[i].translation.z + (kb[i].translation.z - ka[i].translation.z) * t};
    }
}

void BoneAnimation::BuildLocalMatrices() {
    for (int i = 0; i < boneCount_; ++i) {
        const BoneKey& k = current_[static_cast<size_t>(i)];
        // Scale, then rotation, then translation: in another order the scale or the rotation would
        // also act on the bone's offset.
        local_[static_cast<size_t>(i)] =
            MatrixMultiply(MatrixMultiply(platform::MatrixScaling(k.scale.x, k.scale.y, k.scale.z),
                                          platform::MatrixRotationQuaternion(k.rotation)),
                           platform::MatrixTranslation(k.translation.x, k.translation.y, k.translation.z));
    }
    ComputeSkinMatrices();
}

void BoneAnimation::ComputeSkinMatrices() {
    if (boneCount_ == 0) return;  // empty: no tree to combine
    const SkinSpace& m = GetSkinSpace();
    // The root's parent is world times view, so the skin matrices lead to view space and only the
    // projection is left for the shader. A changed world or view matrix takes effect only when
    // this runs again.
    root_.Combine(skin_.data(), local_.data(), bind_.data(), MatrixMultiply(m.World(), m.View()));
}

// The count of bones that blend a vertex of this format; 0 makes BeginSkinnedDraw refuse it.
int SkinnedBoneCount(DWORD fvf) {
    switch (fvf) {
        case 0x1116: return 1;
        case 0x1118: return 2;
        case 0x111A: return 3;
        case 0x111C: return 4;
        default: return 0;
    }
}

bool BoneAnimation::BeginSkinnedDraw(DWORD fvf, const D3DMATRIX* projection, const float (&direction)[3], float k,
                                     const float (&ambient)[4], const float (&diffuse)[4], int toon) {
    // Reset before the early return, so that EndSkinnedDraw cannot restore a value saved by an
    // earlier draw.
    vertexProcessingSaved_ = false;
    const int bones = SkinnedBoneCount(fvf);
    platform::Device3D* device = GetDevice3D();
    if (bones == 0 || !device) return false;
    device->SetRenderState(D3DRS_VERTEXBLEND, static_cast<DWORD>(bones - 1));
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    // The handles are four plain shaders by bone count, then four for toon: 3 bones with toon 1
    // give 2 + 4 = 6. Any toon value other than 1 picks the plain one.
    SetVertexShaderByHandle(BoneShaderHandles()[bones - 1 + (toon == 1 ? 4 : 0)]);

    // A reference to the shared constant, so k stays in it after this draw, and the other three
    // components are sent as they stand there.
    float (&c0)[4] = GetSkinSpace().Constant0();
    c0[1] = k;
    SetVertexShaderConstant(0, c0, 1);
    float light[4] = {-direction[0], -direction[1], -direction[2], 1.0f};
    // The 1 in the fourth component counts in the length, which is thus never 0: direction (0, 0,
    // -1) gives about (0, 0, 0.707, 0.707).
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2] + 1.0f);
    for (float& v : light) v /= length;
    SetVertexShaderConstant(1, light, 1);
    const D3DMATRIX projectionT = platform::MatrixTranspose(projection ? *projection : platform::MatrixIdentity());
    SetVertexShaderConstant(2, &projectionT, 4);
    SetVertexShaderConstant(7, ambient, 1);
    SetVertexShaderConstant(8, diffuse, 1);
    // Only the first three rows of each transposed matrix: the fourth column is (0, 0, 0, 1).
    for (int m = 0; m < matrixCount_; ++m) {
        const D3DMATRIX t = platform::MatrixTranspose(skin_[static_cast<size_t>(m)]);
        // Three registers per matrix from 9 on: matrix 2 takes 15 to 17. The registers below 9
        // hold the light, projection and colours set above.
        SetVertexShaderConstant(9 + 3 * m, &t, 3);
    }
    if (!HasHardwareVertexShader()) {
        DWORD value = 0;
        if (device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value) >= 0) {
            savedVertexProcessing_ = value;
            vertexProcessingSaved_ = true;
        }
        device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
    }
    return true;
}

// Call after the draw that BeginSkinnedDraw prepared. The vertex shader and its constants stay
// set; only the render states are put back.
void BoneAnimation::EndSkinnedDraw() {
    platform::Device3D* device = GetDevice3D();
    if (!device) return;
    if (vertexProcessingSaved_ && !HasHardwareVertexShader())
        device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, savedVertexProcessing_);
    vertexProcessingSaved_ = false;
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
}

// Null leaves the matrix as it is. The matrix is shared by all animations, so set it before each
// one's skin matrices are computed.
void SetSkinWorldMatrix(const D3DMATRIX* matrix) {
    if (matrix) GetSkinSpace().SetWorld(*matrix);
}

void SetSkinViewMatrix(const D3DMATRIX* matrix) {
    if (matrix) GetSkinSpace().SetView(*matrix);
}

const D3DMATRIX& GetSkinWorldMatrix() { return GetSkinSpace().World(); }
const D3DMATRIX& GetSkinViewMatrix() { return GetSkinSpace().View(); }
