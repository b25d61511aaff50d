/*
 * Runs a save list part through whole frames and checks what it draws, which slot a click picks
 * and how it limits the counts it is given. The tests write save files with a fixed time, build
 * the part's record as script text, load it and create the part from it. Drawn cuts are turned
 * back into one short string per row, so an expected row reads like the screen. The bound script
 * variables link test and list: the first slot goes in, the chosen slot and its used state come
 * out.
 */
#include "scene/SysSaveList.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PartTestSupport.h"
#include "core/EngineConstants.h"
#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "gamestate/SaveStore.h"
#include "scene/PartCommand.h"

namespace {

constexpr long kDecember1st2004At090507Utc = 1101891907;

// One number from a save's header. Its entry is 12 words: reserved, the digit count and five x, y
// pairs, ones digit first. Fewer pairs make a short entry, which lets a test end the record early.
struct Field {
    int32_t reserved, digits;
    std::vector<std::pair<int32_t, int32_t>> pos;
};

// A save list bound to game variables 5 (first slot), 6 (chosen slot) and 7 (used), with
// rows 200 x 20 every 30 px down, row cuts 20 to 23 and digit d drawn with cut d. The
// digits of each group lie right to left from the ones digit: slot number at x 11..10,
// year 33..30, month 41..40, day 51..50, hour 61..60, minute 71..70, second 81..80.
std::string SaveListRecord(int rows, int flags, int32_t fieldCount, const std::vector<Field>& fields) {
    std::vector<std::string> w = {"6", "65536", "2", "200", "100", "5", "6", "7", std::to_string(rows), "h1",
                                  std::to_string(flags), "200", "20", "0", "30", "20", "21", "22", "23"};
    for (int d = 0; d < 10; ++d) w.push_back(std::to_string(d));
    // Adds n positions with x falling by one and y 0: pairs(33, 4) gives x 33, 32, 31, 30.
    auto pairs = [&](int right, int n) {
        for (int j = 0; j < n; ++j) {
            w.push_back(std::to_string(right - j));
            w.push_back("0");
        }
    };
    pairs(11, 2);
    pairs(33, 4);
    for (int right : {41, 51, 61, 71, 81}) pairs(right, 2);
    // The count is passed apart from the fields so that a test can make the two disagree.
    w.push_back(std::to_string(fieldCount));
    for (size_t k = 0; k < fields.size(); ++k) {
        const Field& f = fields[k];
        w.push_back(std::to_string(f.reserved));
        w.push_back(std::to_string(f.digits));
        for (auto [x, y] : f.pos) {
            w.push_back(std::to_string(x));
            w.push_back(std::to_string(y));
        }
        // Entries lie 12 words apart; the last one may end early.
        if (k + 1 < fields.size())
            for (size_t pad = 2 + 2 * f.pos.size(); pad < 12; ++pad) w.push_back("0");
    }
    std::string s = ".word 600006\n.word ";
    for (size_t i = 0; i < w.size(); ++i) s += (i ? ", " : "") + w[i];
    return s + "\n";
}

// User field 0: two digits at x 91..90; field 1: three digits at x 103..101.
const std::vector<Field> kTwoFields = {{0, 2, {{91, 0}, {90, 0}, {0, 0}, {0, 0}, {0, 0}}},
                                       {0, 3, {{103, 0}, {102, 0}, {101, 0}, {0, 0}, {0, 0}}}};

// Fixes the time zone to UTC, so that expected hours do not depend on the machine, and holds the
// helpers that write saves, build the list and read its rows back.
class SaveListTest : public PartTest {
protected:
    SaveListTest() {
        const char* tz = std::getenv("TZ");
        // An unset TZ is kept apart from an empty one, because the destructor has to unset the
        // first and restore the second.
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        // System value 0 sets the number of slots, so the valid slots are 0 to 9.
        services.sysValues[0] = 10;
    }
    ~SaveListTest() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
    }

    // A save file for slot n whose header blob holds `values`, last written at `when`.
    void WriteSave(int n, const std::vector<int32_t>& values, long when = kDecember1st2004At090507Utc) {
        SaveStore store;
        store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
        // Without values no blob is allocated, yet the list still shows such a save as used, with
        // zeros in its fields.
        if (!values.empty()) {
            uint8_t* blob = store.AllocHeaderBlob(static_cast<uint32_t>(values.size() * 4));
            std::memcpy(blob, values.data(), values.size() * 4);
        }
        ASSERT_EQ(store.SaveToFile(GetSaveFilePath(n)), 0);
        // The time is set last, since writing the file would replace it with the current time.
        SetTime(GetSaveFileName(n), when);
    }
    void SetTime(const std::string& name, long when) {
        utimbuf times{static_cast<time_t>(when), static_cast<time_t>(when)};
        ASSERT_EQ(utime((ProgramHostFolder() + name).c_str(), &times), 0);
    }
    SysSaveList* MakeList(int rows = 3, int flags = 0, int32_t fieldCount = 2,
                          const std::vector<Field>& fields = kTwoFields) {
        Load(std::string(kHandler) + SaveListRecord(rows, flags, fieldCount, fields));
        Frame(0, 0);
        auto* list = dynamic_cast<SysSaveList*>(Make(1, 100, 200, 600006));
        EXPECT_NE(list, nullptr);
        scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
        return list;
    }
    // What row r drew: its digit groups left to right ("07 2004 12 ...") and "/" + its row cut.
    static std::string Row(const std::vector<Drawn>& drawn, int r, float rowKey) {
        // The map sorts by x, so digits come out left to right whatever order they were drawn in.
        std::map<int, int> digits;
        int rowCut = -1;
        for (const Drawn& d : drawn) {
            if (d.y != 200 + 30 * r) continue;
            // The row cut lies at exactly the list's key; anything else in the row must be a
            // digit, 0.01 below it.
            if (d.key == rowKey) {
                rowCut = d.cut;
            } else {
                EXPECT_FLOAT_EQ(d.key, rowKey - 0.01f);
                digits[d.x - 100] = d.cut;
            }
        }
        std::string text;
        int last = -10;
        for (auto [x, cut] : digits) {
            // A jump in x starts a new group: cuts 0, 7, 2, 0 at x 10, 11, 30, 31 give "07 20".
            if (x != last + 1 && !text.empty()) text += ' ';
            text += std::to_string(cut);
            last = x;
        }
        return text + " /" + std::to_string(rowCut);
    }
    std::vector<std::string> Rows(SysSaveList* list, int n, int mx = 0, int my = 0) {
        std::vector<Drawn> drawn = Frame(mx, my);
        std::vector<std::string> out;
        for (int r = 0; r < n; ++r) out.push_back(Row(drawn, r, list->GetDrawKey()));
        return out;
    }

    // The label h1 is the one the record names; playbgm leaves a trace in services that shows
    // whether a click ran the handler.
    const char* kHandler = "h1: playbgm\nsetresult 5\nend\n";
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(SaveListTest, WithoutSaveFilesEveryRowShowsOnlyItsNumberOverTheEmptyCut) {
    Var(5) = 0;
    SysSaveList* list = MakeList();
    EXPECT_EQ(Rows(list, 3), (std::vector<std::string>{"00 /22", "01 /22", "02 /22"}));
    for (const SysSaveList::Slot& slot : list->Slots()) EXPECT_EQ(slot.used, 0);
}

TEST_F(SaveListTest, ASaveShowsItsLocalDateAndTimeAndItsHeaderValues) {
    WriteSave(7, {42, 123, 99});  // a blob longer than the two fields
    WriteSave(8, {5});            // shorter: the second field reads 0
    WriteSave(9, {-5, -1});       // negative values show as zeros
    // The file exists and has a time, but its content ends too soon, so slot 6 must count as
    // empty.
    dir_.Write("save_006.sav", std::string("KORVA_GAME_SAVE_ but nothing after it"));
    SetTime("save_006.sav", kDecember1st2004At090507Utc);
    Var(5) = 6;
    SysSaveList* list = MakeList(4);
    EXPECT_EQ(Rows(list, 4), (std::vector<std::string>{"06 /22", "07 2004 12 01 09 05 07 42 123 /20",
                                                       "08 2004 12 01 09 05 07 05 000 /20",
                                                       "09 2004 12 01 09 05 07 00 000 /20"}));
    ASSERT_EQ(list->Slots().size(), 10u);
    // Values are cut or filled to the number of fields: {42, 123, 99} keeps two and {5} gains a 0.
    EXPECT_EQ(list->Slots()[7].userValues, (std::vector<int32_t>{42, 123}));
    EXPECT_EQ(list->Slots()[8].userValues, (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(list->Slots()[6].used, 0);
}

TEST_F(SaveListTest, TheDateIsTheLocalTimeOfTheLastWrite) {
    // POSIX zone strings count hours west of UTC, so JST-9 is nine hours ahead and 09:05:07
    // becomes 18:05:07.
    setenv("TZ", "JST-9", 1);
    WriteSave(0, {});
    Var(5) = 0;
    SysSaveList* list = MakeList(1);
    EXPECT_EQ(Rows(list, 1), std::vector<std::string>{"00 2004 12 01 18 05 07 00 000 /20"});
}

TEST_F(SaveListTest, SavesInAGameFolderOfAnyNameShowTheirDates) {
    // The scene's script is read before the folder changes.
    Load(std::string(kHandler) + SaveListRecord(3, 0, 2, kTwoFields));
    NonShiftJisTempDir game;
    // Locals are destroyed in reverse order, so folder ends before the directory it points to.
    ScopedProgramFolder folder(game.HostPath());
    WriteSave(2, {7});
    Var(5) = 0;
    Frame(0, 0);
    // MakeList would load the script again after the folder change, so the part is created
    // directly here.
    auto* list = dynamic_cast<SysSaveList*>(Make(1, 100, 200, 600006));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list, 3),
              (std::vector<std::string>{"00 /22", "01 /22", "02 2004 12 01 09 05 07 07 000 /20"}));
}

TEST_F(SaveListTest, TheBoundVariablePagesTheRowsAndRowsPastTheSlotsAreEmpty) {
    WriteSave(5, {1, 2});
    Var(5) = 0;
    SysSaveList* list = MakeList(2);
    EXPECT_EQ(Rows(list, 2), (std::vector<std::string>{"00 /22", "01 /22"}));
    // The list is not rebuilt; the new first slot shows in the next frame.
    Var(5) = 5;
    EXPECT_EQ(Rows(list, 2), (std::vector<std::string>{"05 2004 12 01 09 05 07 01 002 /20", "06 /22"}));
    Var(5) = 9;  // the second row is slot 10 of 10
    EXPECT_EQ(Rows(list, 2), (std::vector<std::string>{"09 /22", "10 /22"}));
    // A click on a row past the slots does nothing.
    Frame(150, 240, true);
    // y 240 lies in the second row, which covers 230 to 249 and stands for slot 10.
    Frame(150, 240);
    EXPECT_EQ(services.Take(), "");
    EXPECT_EQ(Var(6), 0);
}

TEST_F(SaveListTest, AClickChoosesTheSlotAndFreezesTheList) {
    struct Case {
        const char* name;
        int flags;
        int row;  // clicked
        bool sends;
        int32_t chosen, used;
    };
    const Case cases[] = {
        {"save mode, empty slot", 0, 0, true, 3, 0},
        {"save mode, used slot", 0, 1, true, 4, 1},
        {"load mode, empty slot", 1, 0, false, -9, -9},
        {"load mode, used slot", 1, 1, true, 4, 1},
    };
    WriteSave(4, {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 0 is now slot 3, which is empty, and row 1 is slot 4, saved above.
        Var(5) = 3;
        // No slot or used state is -9, so finding it afterwards shows that the click wrote
        // nothing.
        Var(6) = Var(7) = -9;
        SysSaveList* list = MakeList(3, c.flags);
        const int y = 200 + 30 * c.row + 10;
        // The last character tells the hovered cuts apart: 23 for an empty slot, 21 for a used
        // one.
        EXPECT_EQ(Rows(list, 3, 150, y)[static_cast<size_t>(c.row)].back(), c.row == 0 ? '3' : '1');  // hovered
        Frame(150, y, true);
        EXPECT_EQ(Var(6), c.chosen);
        EXPECT_EQ(Var(7), c.used);
        Frame(150, y);
        EXPECT_EQ(services.Take(), c.sends ? "PlayBGM" : "");
        if (c.sends) {
            // Frozen: enabled again and hovered elsewhere, the clicked row stays lit.
            for (int i = 0; i < 3; ++i) {
                scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
                // y 270 lies in the third row, so a list that still followed the mouse would
                // report row 2.
                Rows(list, 3, 150, 270);
                EXPECT_EQ(list->HoveredRow(), c.row);
                Frame(150, 270, true);
            }
            EXPECT_EQ(services.Take(), "");
        }
        scene->Kill();
        Frame(0, 0);
        Frame(0, 0);
    }
}

TEST_F(SaveListTest, CountsFromTheRecordAndTheSystemValueAreHeldToWhatIsThere) {
    struct Case {
        const char* name;
        int32_t slotCount;
        int32_t fieldCount;
        std::vector<Field> fields;
        size_t wantSlots;
        // The digit count of each field that is kept, so its length is also the expected field
        // count.
        std::vector<int32_t> wantDigits;
    };
    // Slot counts are held to 0 to 1000 and digit counts to 0 to 5, so 9 becomes 5 and -3 becomes
    // 0. Fields stop where the record ends: a count of 50 over two entries gives two, and a last
    // entry of 4 words instead of 12 is dropped whole.
    const Case cases[] = {
        {"more slots than there can be", 5000, 2, kTwoFields, 1000, {2, 3}},
        {"a negative slot count", -4, 2, kTwoFields, 0, {2, 3}},
        {"digit counts outside 0 to 5", 10, 2,
         {{0, 9, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}}, {0, -3, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
         10, {5, 0}},
        {"more fields than the record holds", 10, 50, kTwoFields, 10, {2, 3}},
        {"a negative field count", 10, -1, kTwoFields, 10, {}},
        {"a last field cut short by the end of the code", 10, 2, {kTwoFields[0], {0, 3, {{1, 0}}}}, 10, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.sysValues[0] = c.slotCount;
        Var(5) = 0;
        SysSaveList* list = MakeList(3, 0, c.fieldCount, c.fields);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Slots().size(), c.wantSlots);
        std::vector<int32_t> digits;
        for (const SysSaveList::UserField& f : list->Fields()) digits.push_back(f.digits);
        EXPECT_EQ(digits, c.wantDigits);
        for (const SysSaveList::Slot& slot : list->Slots()) EXPECT_EQ(slot.userValues.size(), digits.size());
        // Draws once with the limited counts, so the drawing code also runs with no slots and with
        // a field of no digits.
        Frame(0, 0);
        scene->Kill();
        Frame(0, 0);
        Frame(0, 0);
    }
}

}  // namespace
