/*
 * Turns zasm text into a CodeImage in one pass over the lines, then patches label references once
 * every label is known. A line loses its comment and gives up its leading labels, and the rest is
 * split into a word and operands for a directive or for Instruction. Operand values bound for the
 * code go through Emit, which appends a word and records a fixup when the value names a label.
 * Fail stores the message with the current line number and returns false, which the callers pass
 * up, so the first error ends the run.
 */
#include "tsuzuri-tool/Assembler.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/HostPath.h"
#include "script/Opcodes.h"
#include "script/ScriptMachine.h"
#include "script/ScriptStringTable.h"
#include "tsuzuri-tool/ScriptCommands.h"
#include "writers/CodeFileWriter.h"

namespace {

// All-blank input gives an empty string: b stops at e, the second loop does nothing, and
// substr(size, 0) is still valid.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    // The cast to unsigned char matters for UTF-8 bytes, which are negative where char is signed
    // and are not valid arguments for std::tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A digit cannot start an identifier, which lets ParseValue tell a number from a label by the
// first character. The dot is allowed, so ".loop" can be a label.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !IsIdentStart(s[0])) return false;
    for (char c : s)
        if (!IsIdentChar(c)) return false;
    return true;
}

// "r0".."r15" give 0..15; other "r" + digits give 16 (no such register); else -1.
int RegisterNumber(const std::string& s) {
    if (s.size() < 2 || (s[0] != 'r' && s[0] != 'R')) return -1;
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        n = n * 10 + (s[i] - '0');
        // Clamping keeps a long run of digits from overflowing n. "r123" goes 1, 12, 123 and is
        // cut to 16; more digits keep it there, since 16 * 10 is above 16 again.
        if (n > 16) n = 16;
    }
    return n;
}

// Covers "r99" as well, because RegisterNumber gives 16 for it. ParseOperand tries these names
// before labels, so a label with such a name could not be used as an operand.
bool IsReserved(const std::string& s) {
    std::string l = Lower(s);
    return RegisterNumber(s) >= 0 || l == "hi" || l == "lo" || l == "none";
}

// Splits at commas outside strings and brackets.
std::vector<std::string> SplitOperands(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    bool inString = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            current.push_back(c);
            // An escape is copied as two characters, so \" does not end the string here. Decoding
            // is left to ParseString.
            if (c == '\\' && i + 1 < text.size()) {
                current.push_back(text[++i]);
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') inString = true;
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(current));
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    // Blank text gives no operands, but "r1," gives "r1" and an empty part, so Line can report the
    // trailing comma as an empty operand.
    if (!Trim(current).empty() || !parts.empty()) parts.push_back(Trim(current));
    return parts;
}

// Strips a ';' comment that is not inside a string.
std::string StripComment(const std::string& line) {
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inString) {
            // Skips the escaped character, so the ';' in "a\";b" still counts as inside the
            // string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ';') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Holds either a constant or a label with an addend. With a label set, constant stays 0 and serves
// as the placeholder word until the fixups run.
struct Value {
    uint32_t constant = 0;
    std::string label;  // resolved at the end when not empty
    int64_t addend = 0;
};

// A code word waiting for its label: index is its position in the image's code. The line is kept
// so that an undefined label is reported where it was used, not at the end of the source.
struct Fixup {
    size_t index;
    Value value;
    int line;
};

// Assembles one source. Labels, fixups and the chosen host build up from line to line and are not
// reset by Run, so each source needs a new instance.
class Assembler {
public:
    Assembler(const std::string& fileName, CodeImage& image, std::span<const OpcodeHost> hosts)
        : fileName_(fileName), image_(image), hosts_(hosts) {}

    bool Run(const std::string& source) {
        int lineNo = 0;
        // Editors on Windows like to start UTF-8 files with a byte-order mark.
        size_t pos = source.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        // The test is <= so that an empty source, or the empty piece after a final newline, still
        // counts as a line. When no newline is left, end is the size and pos becomes size + 1,
        // which stops the loop.
        while (pos <= source.size()) {
            size_t end = source.find('\n', pos);
            if (end == std::string::npos) end = source.size();
            std::string line = source.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++lineNo;
            line_ = lineNo;
            if (!Line(line)) return false;
            pos = end + 1;
        }
        // Patching waits until all lines are read because a label may be used before it is
        // defined.
        for (const Fixup& f : fixups_) {
            line_ = f.line;
            auto it = labels_.find(f.value.label);
            if (it == labels_.end()) return Fail("undefined label '" + f.value.label + "'");
            // The sum is made in 64 bits so the range check sees the true result. A label at 8
            // with addend -12 gives -4, which is accepted and stored as 0xFFFFFFFC.
            const int64_t v = int64_t{it->second} + f.value.addend;
            if (v < INT32_MIN || v > UINT32_MAX) return Fail("'" + f.value.label + "' with its offset does not fit in 32 bits");
            image_.code[f.index] = static_cast<uint32_t>(v);
        }
        return true;
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& message) {
        error_ = fileName_ + ":" + std::to_string(line_) + ": " + message;
        return false;
    }

    bool Line(const std::string& raw) {
        std::string text = Trim(StripComment(raw));
        // Labels: "name:" before the statement, as many as wanted.
        for (;;) {
            size_t i = 0;
            while (i < text.size() && IsIdentChar(text[i])) ++i;
            // The colon must directly follow the name. Anything else leaves the text for the
            // statement parser below, so "a: b: end" defines both labels at the same offset and
            // then assembles "end".
            if (i == 0 || i >= text.size() || text[i] != ':' || !IsIdentStart(text[0])) break;
            std::string name = text.substr(0, i);
            if (IsReserved(name)) return Fail("'" + name + "' is a reserved name and cannot be a label");
            if (labels_.count(name)) return Fail("label '" + name + "' is defined twice");
            if (image_.code.size() * 4 > UINT32_MAX) return Fail("code too large");
            // Label values are byte offsets, not word indexes: after three emitted words a label
            // gets 12. The check above keeps the offset within 32 bits.
            labels_[name] = static_cast<uint32_t>(image_.code.size() * 4);
            text = Trim(text.substr(i + 1));
        }
        if (text.empty()) return true;

        size_t split = 0;
        while (split < text.size() && !std::isspace(static_cast<unsigned char>(text[split]))) ++split;
        const std::string word = Lower(text.substr(0, split));
        const std::vector<std::string> operands = SplitOperands(Trim(text.substr(split)));
        // ParseOperand reads the first and last characters of an operand without a length test, so
        // empty ones must be stopped here.
        for (const std::string& o : operands)
            if (o.empty()) return Fail("empty operand");

        if (word == ".data") return DataDirective(operands);
        if (word == ".word") return WordDirective(operands);
        if (word == ".string") return StringDirective(operands);
        if (word == ".host") return HostDirective(operands);
        if (word == "end") {
            if (!operands.empty()) return Fail("'end' takes no operands");
            image_.code.push_back(0);
            return true;
        }
        if (word == "op") {
            if (operands.empty()) return Fail("'op' needs an opcode number");
            // Shares the .word path, so the opcode number and the words after it are emitted as
            // given, with no check against an opcode table.
            return WordDirective(operands);
        }
        // The lookup depends on host_, which is null until a ".host" line has been read. That line
        // therefore has to come before the host's own instructions.
        const OpcodeInfo* info = FindOpcode(host_, word);
        if (!info) return Fail("unknown instruction '" + text.substr(0, split) + "'");
        return Instruction(*info, operands);
    }

    bool DataDirective(const std::vector<std::string>& ops) {
        if (ops.size() != 1) return Fail(".data takes one number");
        Value v;
        if (!ParseValue(ops[0], v)) return false;
        // Fixups patch code words and nothing else, so a label could not be resolved for this
        // field.
        if (!v.label.empty()) return Fail(".data needs a number, not a label");
        if (v.constant > kMaxScriptDataWords)
            return Fail(".data " + std::to_string(v.constant) + " is larger than " + std::to_string(kMaxScriptDataWords) + " words");
        // A later .data line replaces the value of an earlier one.
        image_.dataWords = v.constant;
        return true;
    }

    bool WordDirective(const std::vector<std::string>& ops) {
        if (ops.empty()) return Fail(".word needs at least one value");
        for (const std::string& o : ops)
            if (!EmitValue(o)) return false;
        return true;
    }

    bool StringDirective(const std::vector<std::string>& ops) {
        if (ops.size() != 1 || ops[0].empty() || ops[0][0] != '"') return Fail(".string takes one string literal");
        std::string text;
        if (!ParseString(ops[0], text)) return false;
        // Appends even when the same text is already present, unlike StringIndex. The n-th .string
        // line of a source without string operands thus keeps its number, which numeric text
        // references rely on.
        image_.strings.push_back(text);
        return true;
    }

    bool HostDirective(const std::vector<std::string>& ops) {
        if (ops.size() != 1) return Fail(".host takes one name");
        // Takes effect from this line on, and a later .host line replaces it. Words already
        // emitted are not touched.
        host_ = FindHost(hosts_, ops[0]);
        if (!host_) return Fail("no opcode table for host '" + ops[0] + "'");
        return true;
    }

    bool Instruction(const OpcodeInfo& info, const std::vector<std::string>& ops) {
        const std::string name = Lower(info.mnemonic);
        switch (info.form) {
            case OpcodeForm::kNone:
            case OpcodeForm::kStack:
                if (!ops.empty()) return Fail("'" + name + "' takes no operands");
                image_.code.push_back(info.number);
                return true;
            case OpcodeForm::kInline:
                if (ops.size() != info.inlineWords)
                    return Fail("'" + name + "' takes " + std::to_string(info.inlineWords) + " operand(s)");
                image_.code.push_back(info.number);
                // Inline operands are plain values: numbers, texts or labels. ParseValue refuses
                // register names, so "r1" is an error here.
                for (const std::string& o : ops)
                    if (!EmitValue(o)) return false;
                return true;
            case OpcodeForm::kOne:
            case OpcodeForm::kTwo: break;
        }
        const size_t want = info.form == OpcodeForm::kOne ? 1 : 2;
        if (ops.size() != want) return Fail("'" + name + "' takes " + std::to_string(want) + " operand(s)");
        Operand a, b;
        if (!ParseOperand(ops[0], a)) return false;
        if (want == 2) {
            if (!ParseOperand(ops[1], b)) return false;
            // The machine skips such an instruction, which is never what the writer meant.
            if (a.type == kOperandImmediate) return Fail("'" + name + "' cannot take a constant as its first operand");
        }
        image_.code.push_back(info.number);
        // The descriptor word holds the first operand's type in its low 16 bits and the second's
        // in its high 16 bits, which stay 0 for a one-operand instruction.
        image_.code.push_back(a.type | (want == 2 ? b.type << 16 : 0));
        // Extra words follow the descriptor in operand order. Operands "[8], 5" give the opcode,
        // the descriptor, 8, then 5, while "r1, 5" gives just one extra word, the 5.
        if (a.hasExtra) Emit(a.extra);
        if (want == 2 && b.hasExtra) Emit(b.extra);
        return true;
    }

    // The parsed form of one operand. When hasExtra is set, extra becomes a code word of its own
    // after the descriptor; registers are fully described by type.
    struct Operand {
        uint32_t type = kOperandNone;
        bool hasExtra = false;
        Value extra;
    };

    bool ParseOperand(const std::string& s, Operand& out) {
        const std::string l = Lower(s);
        if (l == "none") { out.type = kOperandNone; return true; }
        if (l == "hi") { out.type = kOperandHi; return true; }
        if (l == "lo") { out.type = kOperandLo; return true; }
        // Registers are tried before the value forms, so "r16" gets a message about registers
        // instead of being taken for a label.
        int reg = RegisterNumber(s);
        if (reg >= 16) return Fail("no register '" + s + "' (r0 to r15)");
        if (reg >= 0) {
            out.type = kOperandReg0 + static_cast<uint32_t>(reg);
            return true;
        }
        // Handles the bracket forms that carry a value; prefix is the length up to and including
        // '['. For "var[3]" the prefix is 4 and the size 6, so the inner text is one character,
        // "3".
        auto bracketed = [&](size_t prefix, uint32_t type) {
            if (s.back() != ']') return Fail("missing ']' in '" + s + "'");
            std::string inner = Trim(s.substr(prefix, s.size() - prefix - 1));
            if (inner.empty()) return Fail("empty brackets in '" + s + "'");
            out.type = type;
            out.hasExtra = true;
            return ParseValue(inner, out.extra);
        };
        if (l.rfind("var[", 0) == 0) return bracketed(4, kOperandHostVar);
        if (l.rfind("data[", 0) == 0) return bracketed(5, kOperandData);
        if (s[0] == '[') {
            // "[r3]" has a type of its own and needs no extra word, while "[12]" or "[label]"
            // carries its offset. Without a closing ']' inner is empty, no register matches, and
            // bracketed reports the missing bracket.
            std::string inner = s.back() == ']' ? Trim(s.substr(1, s.size() - 2)) : "";
            int r = RegisterNumber(inner);
            if (r >= 16) return Fail("no register '" + inner + "' (r0 to r15)");
            if (r >= 0) {
                out.type = kOperandRegCode0 + static_cast<uint32_t>(r);
                return true;
            }
            return bracketed(1, kOperandCode);
        }
        // Whatever is left is a constant: a number, a text literal or a label.
        out.type = kOperandImmediate;
        out.hasExtra = true;
        return ParseValue(s, out.extra);
    }

    bool ParseValue(const std::string& s, Value& out) {
        if (s.empty()) return Fail("missing value");
        if (s[0] == '"') {
            std::string text;
            if (!ParseString(s, text)) return false;
            // A text literal stands for its index in the string list, and the text is added there
            // if it is new.
            out.constant = StringIndex(text);
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '+') {
            int64_t n;
            if (!ParseNumber(s, n)) return Fail("bad number '" + s + "'");
            // Negative numbers wrap to their two's-complement word, so -1 becomes 0xFFFFFFFF.
            out.constant = static_cast<uint32_t>(n);
            return true;
        }
        // label, label+N or label-N
        size_t i = 0;
        while (i < s.size() && IsIdentChar(s[i])) ++i;
        std::string name = s.substr(0, i);
        if (!IsIdentifier(name) || IsReserved(name)) return Fail("bad value '" + s + "'");
        out.label = name;
        std::string rest = Trim(s.substr(i));
        if (!rest.empty()) {
            if (rest[0] != '+' && rest[0] != '-') return Fail("bad value '" + s + "'");
            std::string num = Trim(rest.substr(1));
            int64_t n;
            // The sign was already taken from rest, so a second one, as in "label+-4", is refused.
            // ParseNumber fails on empty text, which makes reading num[0] valid afterwards.
            if (!ParseNumber(num, n) || num[0] == '-' || num[0] == '+') return Fail("bad offset in '" + s + "'");
            // The offset counts bytes, as labels do: "loop+4" is the word after loop.
            out.addend = rest[0] == '-' ? -n : n;
        }
        return true;
    }

    // Decimal or 0x hexadecimal, with an optional sign; anything from -2^31 to 2^32 - 1.
    static bool ParseNumber(const std::string& s, int64_t& out) {
        size_t i = 0;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        int base = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        // Catches a sign or "0x" with no digits after it.
        if (i >= s.size()) return false;
        int64_t v = 0;
        for (; i < s.size(); ++i) {
            int d;
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return false;
            v = v * base + d;
            // Checking after each digit keeps v far below the 64-bit limit however long the input
            // is.
            if (v > UINT32_MAX) return false;
        }
        if (negative) v = -v;
        if (v < INT32_MIN) return false;
        out = v;
        return true;
    }

    // A string literal: UTF-8 text stored as CP932, with \" \\ \n \t and \xNN (a raw byte).
    bool ParseString(const std::string& s, std::string& out) {
        if (s.size() < 2 || s.front() != '"' || s.back() != '"') return Fail("bad string literal " + s);
        std::string run;  // UTF-8 not yet converted
        out.clear();
        // Converts the collected UTF-8 in one piece, because a multi-byte character cannot be
        // converted byte by byte. The text must have a CP932 form or the literal is refused.
        auto flush = [&]() {
            if (run.empty()) return true;
            std::string sjis;
            if (!platform::Utf8ToCp932(run, sjis)) return Fail("text has no Shift-JIS form: \"" + run + "\"");
            out += sjis;
            run.clear();
            return true;
        };
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            char c = s[i];
            if (c == '"') return Fail("unescaped '\"' inside a string");
            if (c != '\\') {
                run.push_back(c);
                continue;
            }
            // Here the character after the backslash is the closing quote itself, so the literal
            // has no real end.
            if (i + 2 >= s.size()) return Fail("'\\' at the end of a string");
            char e = s[++i];
            switch (e) {
                case '"': run.push_back('"'); break;
                case '\\': run.push_back('\\'); break;
                case 'n': run.push_back('\n'); break;
                case 't': run.push_back('\t'); break;
                case 'x': {
                    // The second digit must sit before the closing quote, whose index is size - 1.
                    if (i + 2 > s.size() - 2) return Fail("\\x needs two hex digits");
                    std::string hex = s.substr(i + 1, 2);
                    int64_t v;
                    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) || !std::isxdigit(static_cast<unsigned char>(hex[1])) ||
                        !ParseNumber("0x" + hex, v))
                        return Fail("\\x needs two hex digits");
                    // Text collected so far must be converted first, or the raw byte would land in
                    // front of it. The byte then goes straight to out, past the conversion.
                    if (!flush()) return false;
                    out.push_back(static_cast<char>(v));
                    i += 2;
                    break;
                }
                default: return Fail(std::string("unknown escape '\\") + e + "'");
            }
        }
        if (!flush()) return false;
        // Tested on the finished bytes, so \x00 is caught as well as a zero byte in the source.
        if (out.find('\0') != std::string::npos) return Fail("a text cannot hold the byte 0");
        return true;
    }

    uint32_t StringIndex(const std::string& text) {
        // Equal texts share the first matching index. The comparison is on CP932 bytes, so a
        // literal spelled with \x escapes can match one typed as text.
        for (size_t i = 0; i < image_.strings.size(); ++i)
            if (image_.strings[i] == text) return static_cast<uint32_t>(i);
        image_.strings.push_back(text);
        return static_cast<uint32_t>(image_.strings.size() - 1);
    }

    bool EmitValue(const std::string& s) {
        Value v;
        if (!ParseValue(s, v)) return false;
        Emit(v);
        return true;
    }

    void Emit(const Value& v) {
        // The fixup has to be recorded before the push, while the size is still the index of the
        // word about to be added.
        if (!v.label.empty()) fixups_.push_back({image_.code.size(), v, line_});
        image_.code.push_back(v.constant);
    }

    std::string fileName_;
    // Not owned: the image, the hosts behind the span and the entry host_ points to must stay
    // alive while the assembler is used.
    CodeImage& image_;
    std::span<const OpcodeHost> hosts_;
    const OpcodeHost* host_ = nullptr;
    std::string error_;
    // The line being worked on, for Fail and for new fixups. The fixup loop in Run sets it back to
    // the line of each use.
    int line_ = 0;
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace

std::vector<uint8_t> WriteCodeFile(const CodeImage& image) {
    return writers::CodeFile(image.code, writers::CodeStringTable(image.strings, GetScriptStringKey()),
                             image.dataWords);
}

bool AssembleSource(const std::string& source, const std::string& fileName, CodeImage& image, std::string& error,
                    std::span<const OpcodeHost> hosts) {
    // The image is cleared at the start and again on failure, so the caller gets either a complete
    // image or an empty one. On success error is left as it was.
    image = CodeImage{};
    Assembler assembler(fileName, image, hosts);
    if (assembler.Run(source)) return true;
    error = assembler.Error();
    image = CodeImage{};
    return false;
}

bool AssembleToFile(const std::string& source, const std::string& fileName, std::vector<uint8_t>& bytes,
                    std::string& error, std::span<const OpcodeHost> hosts) {
    CodeImage image;
    // On failure bytes keeps its earlier content.
    if (!AssembleSource(source, fileName, image, error, hosts)) return false;
    bytes = WriteCodeFile(image);
    return true;
}
