/*
 * Checks the order in which a list of renderers prepares and draws its members. The fake renderers
 * log each call by name into one shared vector; a test clears it, runs the list and compares the
 * log with the expected sequence. The first test fills local lists, the second uses the program's
 * own list, which must be empty when it starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Renderer.h"

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class NamedRenderer : public Renderer {
public:
    NamedRenderer(std::string name, int priority) : name_(std::move(name)) {
        // The cast wraps negative numbers: -1 becomes 0xFFFFFFFF, above 0x7FFFFFFF, so that
        // renderer is expected last.
        priority_ = static_cast<uint32_t>(priority);
    }
    void PrepareFrame() override { Calls().push_back("prepare " + name_); }
    void Draw() override { Calls().push_back("draw " + name_); }

private:
    std::string name_;
};

TEST(RendererList, AscendingUnsignedPriorityInRegistrationOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> renderers;  // registration order
        std::vector<std::string> wantCalls;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"equal priorities keep their order", {{"a", 5}, {"b", 1}, {"c", 5}},
         {"prepare b", "prepare a", "prepare c", "draw b", "draw a", "draw c"}},
        {"-1 is the largest", {{"last", -1}, {"big", 0x7FFFFFFF}, {"zero", 0}},
         {"prepare zero", "prepare big", "prepare last", "draw zero", "draw big", "draw last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list takes raw pointers, so the renderers are held here, declared before the list
        // and destroyed after it.
        std::vector<std::unique_ptr<NamedRenderer>> owned;
        RendererList list;
        for (const auto& [name, priority] : c.renderers) {
            owned.push_back(std::make_unique<NamedRenderer>(name, priority));
            list.Insert(owned.back().get());
        }
        Calls().clear();
        list.PrepareAll();
        list.DrawAll();
        EXPECT_EQ(Calls(), c.wantCalls);
    }
}

TEST(RendererList, InitRegistersWithTheProgramList) {
    // The program's renderers live as long as its list.
    static NamedRenderer first("first", 0);
    static NamedRenderer second("second", 0);
    ASSERT_TRUE(GetRendererList().Renderers().empty());
    Calls().clear();
    PrepareRenderers();
    DrawRenderers();
    EXPECT_TRUE(Calls().empty());

    // The larger priority goes in first, and 0x8000 must still run after 0x10. Init's argument
    // replaces the 0 from the constructor.
    EXPECT_EQ(second.Init(0x8000), 1);
    EXPECT_EQ(first.Init(0x10), 1);
    EXPECT_EQ(second.Priority(), 0x8000u);
    EXPECT_EQ(first.Init(0x10), 1);  // twice: in the list twice
    PrepareRenderers();
    DrawRenderers();
    const std::vector<std::string> want = {"prepare first", "prepare first", "prepare second",
                                           "draw first",    "draw first",    "draw second"};
    EXPECT_EQ(Calls(), want);
}

}  // namespace
