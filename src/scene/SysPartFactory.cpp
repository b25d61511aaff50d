/*
 * Turns a part record in the scene's code image into a live part. CreateSysPart checks the bounds
 * of the record, MakeKind picks the class by the type word, and Make lets that class judge its
 * type data before anything is allocated. The new part is attached first and only then placed and
 * initialised. Any failure up to and including the attach returns null.
 */
#include "scene/SysPartFactory.h"

#include <memory>
#include <new>

#include "scene/ScriptScene.h"
#include "scene/SysAnimButton.h"
#include "scene/SysPart.h"
#include "scene/SysPartKinds.h"
#include "scene/SysSaveList.h"

namespace {

template <class Kind>
std::unique_ptr<SysPart> Make(ScriptScene& scene, int32_t partId, const int32_t* data, uint32_t words) {
    // Init is later handed these same words, so data too short for the kind has to stop here.
    if (!Kind::Fits(data, words)) return nullptr;
    return std::unique_ptr<SysPart>(new (std::nothrow) Kind(&scene, partId));
}

std::unique_ptr<SysPart> MakeKind(int32_t type, ScriptScene& scene, int32_t partId, const int32_t* data,
                                  uint32_t words) {
    switch (type) {
        case PART_BUTTON: return Make<SysButton>(scene, partId, data, words);
        case PART_INDICATOR: return Make<SysIndicator>(scene, partId, data, words);
        case PART_NUMBER: return Make<SysNumber>(scene, partId, data, words);
        case PART_IMAGE: return Make<SysImage>(scene, partId, data, words);
        case PART_SLIDER: return Make<SysSlider>(scene, partId, data, words);
        case PART_GAUGE: return Make<SysGauge>(scene, partId, data, words);
        case PART_SAVE_LIST: return Make<SysSaveList>(scene, partId, data, words);
        case PART_PICTURE: return Make<SysPicture>(scene, partId, data, words);
        case PART_ANIM_BUTTON: return Make<SysAnimButton>(scene, partId, data, words);
        case PART_OPTION_GROUP: return Make<SysOptionGroup>(scene, partId, data, words);
        default: return nullptr;
    }
}

}  // namespace

SysPart* CreateSysPart(ScriptScene& scene, int32_t partId, int32_t x, int32_t y, uint32_t recordOffset) {
    ScriptMachine& machine = scene.Machine();
    const uint32_t first = recordOffset / 4;
    const uint32_t codeWords = machine.CodeWords();
    // Subtracting only after the first test keeps the unsigned difference from wrapping. With 100
    // code words and a byte offset of 40, first is 10 and 90 words remain for the record and its
    // type data.
    if (first >= codeWords || codeWords - first < kPartRecordWords) return nullptr;
    const int32_t* record = reinterpret_cast<const int32_t*>(machine.CodeSpan(recordOffset, kPartRecordWords));
    if (!record) return nullptr;
    PartRecord head;
    head.type = record[0];
    head.depth = record[1];
    head.sheet = record[2];
    head.w = record[3];
    head.h = record[4];
    // The type data reaches at most to the end of the code.
    const uint32_t dataWords = codeWords - first - kPartRecordWords;
    const int32_t* data = record + kPartRecordWords;

    std::unique_ptr<SysPart> part = MakeKind(head.type, scene, partId, data, dataWords);
    if (!part) return nullptr;
    if (head.type == PART_ANIM_BUTTON) part->SetScriptMachine(&machine);
    // Until the attach succeeds the unique_ptr owns the part, so a refusal destroys it.
    if (!part->Attach()) return nullptr;
    SysPart* made = part.release();  // the task list owns it now
    made->SetRect(x, y, head.w, head.h);
    made->sheet = head.sheet;
    made->SetDepth(head.depth);
    made->Init(data, dataWords);
    made->visible = 1;
    return made;
}
