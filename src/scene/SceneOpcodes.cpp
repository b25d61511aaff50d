/*
 * Carries out the script opcodes that act on a scene and on the services around it.
 * ScriptScene::ExecSceneOp finds the row of an opcode, builds a SceneOpContext for that one call
 * and runs the row's handler. A handler takes its operands from the code with Word or from the
 * expression stack with Pop, then calls the scene or a service, and may push a result or jump.
 * Operands have to be taken in script order and in full, even when a bad value makes the handler
 * do nothing, or the script would go on in the wrong place.
 */
#include "scene/SceneOpcodes.h"

#include "core/Helpers.h"
#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "scene/PartCommand.h"
#include "scene/SceneServices.h"
#include "scene/ScriptScene.h"

// The scene, the main context of its machine and the services outside the scene. Operands
// come in the order the handlers ask for them.
struct SceneOpContext {
    // Borrowed references that last for one ExecSceneOp call. Whatever must survive to the next
    // instruction belongs in the scene, the machine or the services.
    ScriptScene& scene;
    ScriptMachine& machine;
    ScriptContext& ctx;
    SceneServices& services;

    // The next inline operand.
    int32_t Word() { return static_cast<int32_t>(machine.FetchWord(ctx)); }
    // A popped operand.
    int32_t Pop() { return machine.PopExpr(ctx); }
    void Push(int32_t v) { machine.PushExpr(ctx, v); }
    // Text i of the scene's script; empty when out of range.
    const std::string& Text(int32_t i) { return machine.GetString(i); }
    // The script goes on at a byte offset.
    void Jump(int32_t label) { machine.SetMainPC(static_cast<uint32_t>(label)); }

    // The scene's work values that the fades and waits read.
    int32_t& WaitCount() { return scene.work_[ScriptScene::kWorkWait]; }
    int32_t& FadeFrames() { return scene.work_[ScriptScene::kWorkFadeFrames]; }
    // This reference binds to the same work array as the int32_t ones, so Fixed16 has to remain
    // the element type of that array.
    Fixed16& FadeTarget() { return scene.work_[ScriptScene::kWorkFadeTarget]; }
    int32_t& ColorLayer() { return scene.work_[ScriptScene::kWorkColorLayer]; }
};

namespace {

// Alphas and fade targets are whole units; the shift wraps instead of overflowing.
Fixed16 Units(int32_t a) { return static_cast<Fixed16>(static_cast<uint32_t>(a) << 16); }

// The parameter has 64 bits so that ValidImage can add the sheet offset to any 32-bit operand
// without overflow; a huge number is then merely out of range.
bool ValidSheet(int64_t sheet) { return sheet >= 0 && sheet <= 15; }

// Picture numbers of the image layer name sheets 13 to 15.
bool ValidImage(int32_t n) { return ValidSheet(static_cast<int64_t>(n) + kSceneImageSheet); }

// Reads a flag bit and a label, then jumps when the flag (read or shown) is `want`.
void JumpByFlag(SceneOpContext& c, bool readFlag, int want) {
    const int32_t bit = c.Word();
    // The label is fetched even when no jump follows, so that the script goes on behind it.
    const int32_t label = c.Word();
    const int set = readFlag ? c.services.IsReaded(bit) : c.services.IsCGShow(bit);
    // The flag is compared with exactly 0 or 1, so a service that answered with another nonzero
    // value would match neither kind of jump.
    if (set == want) c.Jump(label);
}

// The game variable of v holds a save number; a variable that names nothing or a number
// past three digits fails the save or load.
bool SaveFileOfVar(SceneOpContext& c, int32_t v, std::string& name) {
    const int32_t* cell = c.services.GameVar(v);
    // The null test has to come first. The name is written on success alone.
    if (!cell || *cell < 0 || *cell > 999) return false;
    name = GetSaveFileName(*cell);
    return true;
}

// Reads a variable and a label; saves to (or loads from) the file the variable numbers and
// jumps when that fails.
void SaveOrLoadFile(SceneOpContext& c, bool save) {
    const int32_t v = c.Word();
    const int32_t label = c.Word();
    std::string name;
    // The services report success with 0. A variable that fails SaveFileOfVar stops the expression
    // before any save or load is tried and leads to the same jump as a failed one.
    const bool ok = SaveFileOfVar(c, v, name) &&
                    (save ? c.services.SaveCurContext(name) : c.services.LoadOtherContext(name)) == 0;
    if (!ok) c.Jump(label);
}

// The same with the memory slot the variable holds.
void SaveOrLoadSlot(SceneOpContext& c, bool save) {
    const int32_t v = c.Word();
    const int32_t label = c.Word();
    const int32_t* cell = c.services.GameVar(v);
    // A variable that names nothing counts as a failure and takes the jump, like a nonzero result
    // from the service.
    const bool ok =
        cell && (save ? c.services.SaveCurContextToSlot(*cell) : c.services.LoadOtherContextFromSlot(*cell)) == 0;
    if (!ok) c.Jump(label);
}

}  // namespace

// The operand has no effect here but must be fetched, or the machine would take it for the next
// opcode.
void SceneOp_USESTR(SceneOpContext& c) { c.Word(); }
// Takes one value off the expression stack and drops it.
void SceneOp_DROPNUM(SceneOpContext& c) { c.Pop(); }
void SceneOp_OPENBGM(SceneOpContext& c) { c.services.OpenBGM(c.Text(c.Word())); }
void SceneOp_PLAYBGM(SceneOpContext& c) { c.services.PlayBGM(); }
void SceneOp_STOPBGM(SceneOpContext& c) { c.services.StopBGM(); }
void SceneOp_NOP9(SceneOpContext& c) { c.Word(); }
void SceneOp_SEPLAY(SceneOpContext& c) { c.services.RequestSE(c.Word()); }

void SceneOp_RANDOM(SceneOpContext& c) {
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    // The sum is made in unsigned arithmetic so that it wraps instead of overflowing. With a = 10
    // and a random value of 3 the script gets 13.
    c.Push(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(c.services.RandomInt(b))));
}

// Stores the label for later; the script goes straight on.
void SceneOp_CANCEL(SceneOpContext& c) { c.scene.cancelLabel = c.Word(); }
void SceneOp_READSET(SceneOpContext& c) { c.services.SetReaded(c.Word(), 1); }
void SceneOp_READCLR(SceneOpContext& c) { c.services.SetReaded(c.Word(), 0); }
// The first argument picks the read flags over the shown flags, the second is the flag value that
// jumps. The four conditional jumps differ in these two alone.
void SceneOp_JREAD(SceneOpContext& c) { JumpByFlag(c, true, 1); }
void SceneOp_JNREAD(SceneOpContext& c) { JumpByFlag(c, true, 0); }
void SceneOp_CGSET(SceneOpContext& c) { c.services.SetCGShow(c.Word(), 1); }
void SceneOp_CGCLR(SceneOpContext& c) { c.services.SetCGShow(c.Word(), 0); }
void SceneOp_JCG(SceneOpContext& c) { JumpByFlag(c, false, 1); }
void SceneOp_JNCG(SceneOpContext& c) { JumpByFlag(c, false, 0); }

void SceneOp_STORY(SceneOpContext& c) {
    // Operands go into locals first because C++ does not fix the order in which call arguments are
    // evaluated; two fetches inside one call could change places.
    const int32_t n = c.Word();
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    c.scene.OpenStory(c.Text(n), a, b);
}

void SceneOp_STORYS(SceneOpContext& c) {
    // Like STORY, except that the text number comes from the expression stack, so a script can
    // compute it. The other two operands are still inline.
    const int32_t n = c.Pop();
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    c.scene.OpenStory(c.Text(n), a, b);
}

void SceneOp_SUBSCENE(SceneOpContext& c) {
    const int32_t n = c.Word();
    const int32_t flags = c.Word();
    // The end mode is fixed here; the script chooses just the text and the flags.
    c.scene.StartSubScene(c.Text(n), kEndRunOn, flags);
}

// The picks are kept by the services, since the context is gone after each instruction. That lets
// a script clear them, add them one by one and then allocate in separate opcodes.
void SceneOp_PICKCLR(SceneOpContext& c) { c.services.ClearSaveVarPicks(); }

void SceneOp_PICK(SceneOpContext& c) {
    const int32_t kind = c.Word();
    const int32_t index = c.Word();
    c.services.AddSaveVarPick(kind, index);
}

void SceneOp_PICKALLOC(SceneOpContext& c) { c.services.AllocPickedVars(); }

void SceneOp_SYSVALUES(SceneOpContext& c) {
    const int32_t n = c.Word();
    // Rounds down to a multiple of 4, because the block is read as 32-bit words: 10 becomes 8.
    const uint32_t offset = static_cast<uint32_t>(c.Word()) & ~3u;
    // A count of 0 or less makes the empty table; a block of values must lie inside the
    // code, or it makes no table.
    if (n <= 0) {
        c.services.SetSysValues(n, nullptr);
    } else if (const uint32_t* block = c.machine.CodeSpan(offset, static_cast<uint32_t>(n))) {
        // The cast changes just the signedness of the words, which C++ allows for access through a
        // pointer.
        c.services.SetSysValues(n, reinterpret_cast<const int32_t*>(block));
    }
    // Runs in each case, also when the block was refused and no table was set.
    c.scene.ApplySystemParams();
}

void SceneOp_WINBUTTON(SceneOpContext& c) {
    const int32_t n = c.Word();
    int32_t v[5];
    // The loop fills the array in index order, which keeps the script order without five separate
    // locals.
    for (int32_t& x : v) x = c.Word();
    c.services.AddWindowButtonDef(c.Text(n), v[0], v[1], v[2], v[3], v[4]);
}

void SceneOp_VARINDEX(SceneOpContext& c) {
    const int32_t i = c.Word();
    const int32_t v = c.Word();
    c.services.SetVarIndexEntry(i, v);
}

// Stores the count and returns; the handler itself does not wait.
void SceneOp_WAITCOUNT(SceneOpContext& c) { c.WaitCount() = c.Word(); }
void SceneOp_MENUNAME(SceneOpContext& c) { c.services.AddMenuName(c.Text(c.Word())); }

void SceneOp_CURSORSHAPE(SceneOpContext& c) {
    const int32_t shape = c.Word();
    const int32_t sheet = c.Word();
    const int32_t cut = c.Word();
    // Any sheet is stored: one that names no picture draws no cursor.
    c.services.SetCursorShape(shape, sheet, cut);
}

void SceneOp_MSGSPEED(SceneOpContext& c) { c.services.AddMsgSpeed(c.Word()); }
void SceneOp_SCREENMODE(SceneOpContext& c) { c.services.ToggleScreenMode(); }

void SceneOp_STORYREQ(SceneOpContext& c) {
    int32_t v[5];
    for (int32_t& x : v) x = c.Word();
    c.scene.SendStoryRequest(v[0], v[1], v[2], v[3], v[4]);
}

void SceneOp_FONTREFRESH(SceneOpContext& c) { c.services.RequestFontRefresh(); }
void SceneOp_VOICEEXT(SceneOpContext& c) { c.services.SetVoiceExtension(c.Text(c.Word())); }
void SceneOp_LABELCLR(SceneOpContext& c) { c.services.ClearLabels(c.Word()); }

void SceneOp_LABEL(SceneOpContext& c) {
    int32_t v[6];
    for (int32_t& x : v) x = c.Word();
    c.services.AddLabel(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void SceneOp_LABELTEXT(SceneOpContext& c) {
    int32_t v[7];
    for (int32_t& x : v) x = c.Word();
    // The third operand is a text number, the next three are cut to a byte, and the last packs
    // three switches in its low bits: 5 passes 1, 0, 1.
    c.services.SetLabelText(v[0], v[1], c.Text(v[2]), v[3] & 0xFF, v[4] & 0xFF, v[5] & 0xFF, v[6] & 1,
                            (v[6] >> 1) & 1, (v[6] >> 2) & 1);
}

void SceneOp_NOPY(SceneOpContext& c) { c.Word(); }
// The flag chooses the direction: true saves, false loads. Both read the same two operands.
void SceneOp_SAVE(SceneOpContext& c) { SaveOrLoadFile(c, true); }
void SceneOp_LOAD(SceneOpContext& c) { SaveOrLoadFile(c, false); }
void SceneOp_SAVESLOT(SceneOpContext& c) { SaveOrLoadSlot(c, true); }
void SceneOp_LOADSLOT(SceneOpContext& c) { SaveOrLoadSlot(c, false); }

void SceneOp_BGPICTURE(SceneOpContext& c) {
    const int32_t id = c.Word();
    const int32_t n = c.Word();
    c.services.RegisterBgPicture(id, c.Text(n));
}

// Pairs build up in the services over several instructions, as the picks do.
void SceneOp_PAIRCLR(SceneOpContext& c) { c.services.ClearPairGroups(); }

void SceneOp_PAIR(SceneOpContext& c) {
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    c.services.AppendPair(a, b);
}

void SceneOp_PAIRGROUP(SceneOpContext& c) { c.services.NewPairGroup(); }
void SceneOp_SEFREE(SceneOpContext& c) { c.services.ReleaseAllSE(); }
void SceneOp_SELOAD(SceneOpContext& c) { c.services.LoadSE(c.Text(c.Word())); }

void SceneOp_SERELOAD(SceneOpContext& c) {
    const int32_t i = c.Word();
    const int32_t n = c.Word();
    c.services.ReloadSE(i, c.Text(n));
}

void SceneOp_ALIAS(SceneOpContext& c) {
    const int32_t n = c.Word();
    const int32_t id = c.Word();
    const int32_t initial = c.Word();
    // The script gives the text before the id, while the service takes the id first.
    c.services.RegisterVarAlias(id, c.Text(n), initial);
}

void SceneOp_ALIASCLR(SceneOpContext& c) { c.services.ClearVarAliases(); }

void SceneOp_ALIASGET(SceneOpContext& c) {
    const int32_t* cell = c.services.VarAliasCell(c.Word());
    // An unknown alias pushes 0, so the stack grows by one value whether or not the alias exists.
    c.Push(cell ? *cell : 0);
}

void SceneOp_ALIASSET(SceneOpContext& c) {
    int32_t* cell = c.services.VarAliasCell(c.Word());
    // Popped before the cell is tested, so that an unknown alias does not leave its value on the
    // stack.
    const int32_t v = c.Pop();
    if (cell) *cell = v;
}

void SceneOp_FLAGSIZES(SceneOpContext& c) {
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    c.services.SetFlagSetSizes(a, b);
}

// Switches the layer's flag and nothing else; picture and alpha keep their values for the next
// time.
void SceneOp_IMAGEON(SceneOpContext& c) { c.scene.imageOn = 1; }
void SceneOp_IMAGEOFF(SceneOpContext& c) { c.scene.imageOn = 0; }

void SceneOp_IMAGELOAD(SceneOpContext& c) {
    const int32_t n = c.Word();
    const int32_t t = c.Word();
    // Picture numbers count from the first image sheet: with that at 13, picture 1 is loaded into
    // sheet 14.
    if (ValidImage(n)) c.services.LoadSheetPicture(n + kSceneImageSheet, c.Text(t));
}

void SceneOp_IMAGE(SceneOpContext& c) {
    const int32_t n = c.Word();
    if (ValidImage(n)) {
        c.scene.image = n;
        // Clears the picture a cross-fade had set as next. A refused number leaves both fields as
        // they were.
        c.scene.nextImage = -1;
    }
}

// Takes effect at once. Units moves the whole number into the upper 16 bits: 255 is stored as 255
// * 65536 = 16711680.
void SceneOp_IMAGEALPHA(SceneOpContext& c) { c.scene.imageAlpha = Units(c.Word()); }

void SceneOp_IMAGEFADE(SceneOpContext& c) {
    const int32_t a = c.Word();
    const int32_t f = c.Word();
    // Records the goal and the length and leaves imageAlpha alone. IMAGEFADE, CROSSFADE and
    // COLORFADE share these two work values, so a later one replaces what an earlier one set.
    c.FadeTarget() = Units(a);
    c.FadeFrames() = f;
}

void SceneOp_CROSSFADE(SceneOpContext& c) {
    const int32_t n = c.Word();
    const int32_t f = c.Word();
    // A refused number changes neither the next picture nor the shared fade values.
    if (ValidImage(n)) {
        c.scene.nextImage = n;
        c.FadeFrames() = f;
        c.FadeTarget() = 0;
    }
}

void SceneOp_COLORALPHA(SceneOpContext& c) {
    const int32_t i = c.Word();
    const int32_t a = c.Word();
    // There are two colour layers. The test keeps other indexes out of the array, after both
    // operands have been read.
    if (i == 0 || i == 1) c.scene.colorAlpha[i] = Units(a);
}

void SceneOp_COLOR(SceneOpContext& c) {
    int32_t v[4];
    for (int32_t& x : v) x = c.Word();
    if (v[0] == 0 || v[0] == 1) {
        // The casts keep the low eight bits: 255 stays 255, 256 becomes 0 and 300 becomes 44.
        c.scene.colorRed[v[0]] = static_cast<uint8_t>(v[1]);
        c.scene.colorGreen[v[0]] = static_cast<uint8_t>(v[2]);
        c.scene.colorBlue[v[0]] = static_cast<uint8_t>(v[3]);
    }
}

void SceneOp_COLORFADE(SceneOpContext& c) {
    const int32_t i = c.Word();
    const int32_t a = c.Word();
    const int32_t f = c.Word();
    // Remembers the layer beside the shared fade values, which do not say by themselves what is
    // fading.
    c.ColorLayer() = i;
    c.FadeTarget() = Units(a);
    c.FadeFrames() = f;
}

void SceneOp_PART(SceneOpContext& c) {
    int32_t v[4];
    for (int32_t& x : v) x = c.Word();
    c.scene.CreatePart(v[0], v[1], v[2], static_cast<uint32_t>(v[3]));
}

void SceneOp_PARTSTACK(SceneOpContext& c) {
    // The stack gives the last value first, so the script pushes id, x, y and offset, the order
    // PART has them inline.
    const int32_t offset = c.Pop();
    const int32_t y = c.Pop();
    const int32_t x = c.Pop();
    const int32_t id = c.Pop();
    c.scene.CreatePart(id, x, y, static_cast<uint32_t>(offset));
}

void SceneOp_PARTDESTROY(SceneOpContext& c) { c.scene.SendPartCommand(c.Word(), PART_DESTROY, 0, 0, 0, 0); }

void SceneOp_PARTSHOW(SceneOpContext& c) {
    // The id is fetched once and used for two messages, show and then enable. PARTHIDE mirrors
    // this with hide and disable.
    const int32_t id = c.Word();
    c.scene.SendPartCommand(id, PART_SHOW, 0, 0, 0, 0);
    c.scene.SendPartCommand(id, PART_ENABLE, 0, 0, 0, 0);
}

void SceneOp_PARTHIDE(SceneOpContext& c) {
    const int32_t id = c.Word();
    c.scene.SendPartCommand(id, PART_HIDE, 0, 0, 0, 0);
    c.scene.SendPartCommand(id, PART_DISABLE, 0, 0, 0, 0);
}

// Sends no show or hide command, unlike PARTSHOW and PARTHIDE. An id of -1 addresses all parts.
void SceneOp_PARTENABLE(SceneOpContext& c) { c.scene.SendPartCommand(c.Word(), PART_ENABLE, 0, 0, 0, 0); }
void SceneOp_PARTDISABLE(SceneOpContext& c) { c.scene.SendPartCommand(c.Word(), PART_DISABLE, 0, 0, 0, 0); }

void SceneOp_PARTOFFSET(SceneOpContext& c) {
    const int32_t id = c.Word();
    const int32_t x = c.Word();
    const int32_t y = c.Word();
    // The offsets travel as a and b of the command; the last two payload words are 0.
    c.scene.SendPartCommand(id, PART_SET_OFFSET, x, y, 0, 0);
}

void SceneOp_SHEETLOAD(SceneOpContext& c) {
    // The text number comes before the sheet here and in CUTLOAD, the reverse of IMAGELOAD.
    const int32_t t = c.Word();
    const int32_t n = c.Word();
    if (ValidSheet(n)) c.services.LoadSheetPicture(n, c.Text(t));
}

void SceneOp_CUTLOAD(SceneOpContext& c) {
    const int32_t t = c.Word();
    const int32_t n = c.Word();
    if (ValidSheet(n)) c.services.LoadCutFile(n, c.Text(t));
}

void ScriptScene::ExecSceneOp(uint32_t opcode) {
    // A code without a row returns before any operand is fetched or any state is changed.
    const SceneOpcodeRow* row = RowOfCode(kSceneOpcodes, opcode);
    if (!row) return;
    // Handlers work on the machine's main context, the one whose position Jump sets.
    SceneOpContext c{*this, machine_, machine_.Main(), GetSceneServices()};
    row->handler(c);
}
