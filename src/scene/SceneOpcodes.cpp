#include "scene/SceneOpcodes.h"

#include "core/Helpers.h"
#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "scene/PartCommand.h"
#include "scene/SceneServices.h"
#include "scene/ScriptScene.h"

namespace {

constexpr OpcodeInfo Op(uint32_t n, const char* m, uint8_t words, uint8_t pops = 0) {
    return {n, m, OpcodeForm::kInline, words, pops};
}

constexpr OpcodeInfo kSceneOpcodeTable[] = {
    Op('4', "USESTR", 1),      Op('5', "DROPNUM", 0, 1),   Op('6', "OPENBGM", 1),     Op('7', "PLAYBGM", 0),
    Op('8', "STOPBGM", 0),     Op('9', "NOP9", 1),         Op(':', "SEPLAY", 1),      Op(';', "RANDOM", 2),
    Op('<', "CANCEL", 1),      Op('=', "READSET", 1),      Op('>', "READCLR", 1),     Op('?', "JREAD", 2),
    Op('@', "JNREAD", 2),      Op('A', "CGSET", 1),        Op('B', "CGCLR", 1),       Op('C', "JCG", 2),
    Op('D', "JNCG", 2),        Op('E', "STORY", 3),        Op('F', "STORYS", 2, 1),   Op('G', "SUBSCENE", 2),
    Op('H', "PICKCLR", 0),     Op('I', "PICK", 2),         Op('J', "PICKALLOC", 0),   Op('K', "SYSVALUES", 2),
    Op('L', "WINBUTTON", 6),   Op('M', "VARINDEX", 2),     Op('N', "WAITCOUNT", 1),   Op('O', "MENUNAME", 1),
    Op('P', "CURSORSHAPE", 3), Op('Q', "MSGSPEED", 1),     Op('R', "SCREENMODE", 0),  Op('S', "STORYREQ", 5),
    Op('T', "FONTREFRESH", 0), Op('U', "VOICEEXT", 1),     Op('V', "LABELCLR", 1),    Op('W', "LABEL", 6),
    Op('X', "LABELTEXT", 7),   Op('Y', "NOPY", 1),         Op('Z', "SAVE", 2),        Op('[', "LOAD", 2),
    Op('\\', "SAVESLOT", 2),   Op(']', "LOADSLOT", 2),     Op('^', "BGPICTURE", 2),   Op('_', "PAIRCLR", 0),
    Op('`', "PAIR", 2),        Op('a', "PAIRGROUP", 0),    Op('b', "SEFREE", 0),      Op('c', "SELOAD", 1),
    Op('d', "SERELOAD", 2),    Op('e', "ALIAS", 3),        Op('f', "ALIASCLR", 0),    Op('g', "ALIASGET", 1),
    Op('h', "ALIASSET", 1, 1), Op('i', "FLAGSIZES", 2),    Op('j', "IMAGEON", 0),     Op('k', "IMAGEOFF", 0),
    Op('l', "IMAGELOAD", 2),   Op('m', "IMAGE", 1),        Op('n', "IMAGEALPHA", 1),  Op('o', "IMAGEFADE", 2),
    Op('p', "CROSSFADE", 2),   Op('q', "COLORALPHA", 2),   Op('r', "COLOR", 4),       Op('s', "COLORFADE", 3),
    Op('t', "PART", 4),        Op('u', "PARTSTACK", 0, 4), Op('v', "PARTDESTROY", 1), Op('w', "PARTSHOW", 1),
    Op('x', "PARTHIDE", 1),    Op('y', "PARTENABLE", 1),   Op('z', "PARTDISABLE", 1), Op('{', "PARTOFFSET", 3),
    Op('|', "SHEETLOAD", 2),   Op('}', "CUTLOAD", 2),
};
static_assert(std::size(kSceneOpcodeTable) == kLastSceneOpcode - kFirstSceneOpcode + 1);

// Alphas and fade targets are whole units; the shift wraps instead of overflowing.
Fixed16 Units(int32_t a) { return static_cast<Fixed16>(static_cast<uint32_t>(a) << 16); }

bool ValidSheet(int64_t sheet) { return sheet >= 0 && sheet <= 15; }

// Picture numbers of the image layer name sheets 13 to 15.
bool ValidImage(int32_t n) { return ValidSheet(static_cast<int64_t>(n) + kSceneImageSheet); }

}  // namespace

std::span<const OpcodeInfo> SceneOpcodes() { return kSceneOpcodeTable; }

void RegisterSceneOpcodes() { RegisterHostOpcodes("scene", kSceneOpcodeTable); }

void ScriptScene::ExecSceneOp(uint32_t opcode) {
    ScriptMachine& m = machine_;
    ScriptContext& ctx = m.Main();
    SceneServices& s = GetSceneServices();
    auto word = [&]() { return static_cast<int32_t>(m.FetchWord(ctx)); };
    auto pop = [&]() { return m.PopExpr(ctx); };
    auto text = [&](int32_t i) -> const std::string& { return m.GetString(i); };
    auto jump = [&](int32_t label) { m.SetMainPC(static_cast<uint32_t>(label)); };
    // The game variable of v holds a save number; a variable that names nothing or a
    // number past three digits fails the save or load.
    auto saveName = [&](int32_t v, std::string& name) {
        const int32_t* cell = s.GameVar(v);
        if (!cell || *cell < 0 || *cell > 999) return false;
        name = GetSaveFileName(*cell);
        return true;
    };

    switch (opcode) {
        case '4': word(); break;
        case '5': pop(); break;
        case '6': s.OpenBGM(text(word())); break;
        case '7': s.PlayBGM(); break;
        case '8': s.StopBGM(); break;
        case '9': word(); break;
        case ':': s.RequestSE(word()); break;
        case ';': {
            const int32_t a = word();
            const int32_t b = word();
            m.PushExpr(ctx, static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(s.RandomInt(b))));
            break;
        }
        case '<': cancelLabel = word(); break;
        case '=': s.SetReaded(word(), 1); break;
        case '>': s.SetReaded(word(), 0); break;
        case '?':
        case '@':
        case 'C':
        case 'D': {
            const int32_t bit = word();
            const int32_t label = word();
            const int set = opcode == '?' || opcode == '@' ? s.IsReaded(bit) : s.IsCGShow(bit);
            const int want = opcode == '?' || opcode == 'C' ? 1 : 0;
            if (set == want) jump(label);
            break;
        }
        case 'A': s.SetCGShow(word(), 1); break;
        case 'B': s.SetCGShow(word(), 0); break;
        case 'E': {
            const int32_t n = word();
            const int32_t a = word();
            const int32_t b = word();
            OpenStory(text(n), a, b);
            break;
        }
        case 'F': {
            const int32_t n = pop();
            const int32_t a = word();
            const int32_t b = word();
            OpenStory(text(n), a, b);
            break;
        }
        case 'G': {
            const int32_t n = word();
            const int32_t flags = word();
            StartSubScene(text(n), 1, flags);
            break;
        }
        case 'H': s.ClearSaveVarPicks(); break;
        case 'I': {
            const int32_t kind = word();
            const int32_t index = word();
            s.AddSaveVarPick(kind, index);
            break;
        }
        case 'J': s.AllocPickedVars(); break;
        case 'K': {
            const int32_t n = word();
            const uint32_t offset = static_cast<uint32_t>(word()) & ~3u;
            // A count of 0 or less makes the empty table; a block of values must lie inside
            // the code, or it makes no table.
            if (n <= 0) {
                s.SetSysValues(n, nullptr);
            } else if (const uint32_t* block = m.CodeSpan(offset, static_cast<uint32_t>(n))) {
                s.SetSysValues(n, reinterpret_cast<const int32_t*>(block));
            }
            ApplySystemParams();
            break;
        }
        case 'L': {
            const int32_t n = word();
            int32_t v[5];
            for (int32_t& x : v) x = word();
            s.AddWindowButtonDef(text(n), v[0], v[1], v[2], v[3], v[4]);
            break;
        }
        case 'M': {
            const int32_t i = word();
            const int32_t v = word();
            s.SetVarIndexEntry(i, v);
            break;
        }
        case 'N': work_[kWorkWait] = word(); break;
        case 'O': s.AddMenuName(text(word())); break;
        case 'P': {
            const int32_t shape = word();
            const int32_t sheet = word();
            const int32_t cut = word();
            // Any sheet is stored: one that names no picture draws no cursor.
            s.SetCursorShape(shape, sheet, cut);
            break;
        }
        case 'Q': s.AddMsgSpeed(word()); break;
        case 'R': s.ToggleScreenMode(); break;
        case 'S': {
            int32_t v[5];
            for (int32_t& x : v) x = word();
            SendStoryRequest(v[0], v[1], v[2], v[3], v[4]);
            break;
        }
        case 'T': s.RequestFontRefresh(); break;
        case 'U': s.SetVoiceExtension(text(word())); break;
        case 'V': s.ClearLabels(word()); break;
        case 'W': {
            int32_t v[6];
            for (int32_t& x : v) x = word();
            s.AddLabel(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        case 'X': {
            int32_t v[7];
            for (int32_t& x : v) x = word();
            s.SetLabelText(v[0], v[1], text(v[2]), v[3] & 0xFF, v[4] & 0xFF, v[5] & 0xFF, v[6] & 1, (v[6] >> 1) & 1,
                           (v[6] >> 2) & 1);
            break;
        }
        case 'Y': word(); break;
        case 'Z':
        case '[': {
            const int32_t v = word();
            const int32_t label = word();
            std::string name;
            const bool ok = saveName(v, name) &&
                            (opcode == 'Z' ? s.SaveCurContext(name) : s.LoadOtherContext(name)) == 0;
            if (!ok) jump(label);
            break;
        }
        case '\\':
        case ']': {
            const int32_t v = word();
            const int32_t label = word();
            const int32_t* cell = s.GameVar(v);
            const bool ok = cell && (opcode == '\\' ? s.SaveCurContextToSlot(*cell)
                                                     : s.LoadOtherContextFromSlot(*cell)) == 0;
            if (!ok) jump(label);
            break;
        }
        case '^': {
            const int32_t id = word();
            const int32_t n = word();
            s.RegisterBgPicture(id, text(n));
            break;
        }
        case '_': s.ClearPairGroups(); break;
        case '`': {
            const int32_t a = word();
            const int32_t b = word();
            s.AppendPair(a, b);
            break;
        }
        case 'a': s.NewPairGroup(); break;
        case 'b': s.ReleaseAllSE(); break;
        case 'c': s.LoadSE(text(word())); break;
        case 'd': {
            const int32_t i = word();
            const int32_t n = word();
            s.ReloadSE(i, text(n));
            break;
        }
        case 'e': {
            const int32_t n = word();
            const int32_t id = word();
            const int32_t initial = word();
            s.RegisterVarAlias(id, text(n), initial);
            break;
        }
        case 'f': s.ClearVarAliases(); break;
        case 'g': {
            const int32_t* cell = s.VarAliasCell(word());
            m.PushExpr(ctx, cell ? *cell : 0);
            break;
        }
        case 'h': {
            int32_t* cell = s.VarAliasCell(word());
            const int32_t v = pop();
            if (cell) *cell = v;
            break;
        }
        case 'i': {
            const int32_t a = word();
            const int32_t b = word();
            s.SetFlagSetSizes(a, b);
            break;
        }
        case 'j': imageOn = 1; break;
        case 'k': imageOn = 0; break;
        case 'l': {
            const int32_t n = word();
            const int32_t t = word();
            if (ValidImage(n)) s.LoadSheetPicture(n + kSceneImageSheet, text(t));
            break;
        }
        case 'm': {
            const int32_t n = word();
            if (ValidImage(n)) {
                image = n;
                nextImage = -1;
            }
            break;
        }
        case 'n': imageAlpha = Units(word()); break;
        case 'o': {
            const int32_t a = word();
            const int32_t f = word();
            work_[kWorkFadeTarget] = Units(a);
            work_[kWorkFadeFrames] = f;
            break;
        }
        case 'p': {
            const int32_t n = word();
            const int32_t f = word();
            if (ValidImage(n)) {
                nextImage = n;
                work_[kWorkFadeFrames] = f;
                work_[kWorkFadeTarget] = 0;
            }
            break;
        }
        case 'q': {
            const int32_t i = word();
            const int32_t a = word();
            if (i == 0 || i == 1) colorAlpha[i] = Units(a);
            break;
        }
        case 'r': {
            int32_t v[4];
            for (int32_t& x : v) x = word();
            if (v[0] == 0 || v[0] == 1) {
                colorRed[v[0]] = static_cast<uint8_t>(v[1]);
                colorGreen[v[0]] = static_cast<uint8_t>(v[2]);
                colorBlue[v[0]] = static_cast<uint8_t>(v[3]);
            }
            break;
        }
        case 's': {
            const int32_t i = word();
            const int32_t a = word();
            const int32_t f = word();
            work_[kWorkColorLayer] = i;
            work_[kWorkFadeTarget] = Units(a);
            work_[kWorkFadeFrames] = f;
            break;
        }
        case 't': {
            int32_t v[4];
            for (int32_t& x : v) x = word();
            CreatePart(v[0], v[1], v[2], static_cast<uint32_t>(v[3]));
            break;
        }
        case 'u': {
            const int32_t offset = pop();
            const int32_t y = pop();
            const int32_t x = pop();
            const int32_t id = pop();
            CreatePart(id, x, y, static_cast<uint32_t>(offset));
            break;
        }
        case 'v': SendPartCommand(word(), PART_DESTROY, 0, 0, 0, 0); break;
        case 'w': {
            const int32_t id = word();
            SendPartCommand(id, PART_SHOW, 0, 0, 0, 0);
            SendPartCommand(id, PART_ENABLE, 0, 0, 0, 0);
            break;
        }
        case 'x': {
            const int32_t id = word();
            SendPartCommand(id, PART_HIDE, 0, 0, 0, 0);
            SendPartCommand(id, PART_DISABLE, 0, 0, 0, 0);
            break;
        }
        case 'y': SendPartCommand(word(), PART_ENABLE, 0, 0, 0, 0); break;
        case 'z': SendPartCommand(word(), PART_DISABLE, 0, 0, 0, 0); break;
        case '{': {
            const int32_t id = word();
            const int32_t x = word();
            const int32_t y = word();
            SendPartCommand(id, PART_SET_OFFSET, x, y, 0, 0);
            break;
        }
        case '|':
        case '}': {
            const int32_t t = word();
            const int32_t n = word();
            if (!ValidSheet(n)) break;
            if (opcode == '|')
                s.LoadSheetPicture(n, text(t));
            else
                s.LoadCutFile(n, text(t));
            break;
        }
        default: break;
    }
}
