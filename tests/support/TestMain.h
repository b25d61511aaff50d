#pragma once

// The main of a test program whose every test runs on a fresh engine: the listener makes
// `Engine` before each test starts and drops it after the test ends, so nothing a test
// leaves behind reaches the next one, in any order and however often the tests repeat.

#include <gtest/gtest.h>

#include <memory>

template <class Engine>
class FreshEngineListener final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { engine_ = std::make_unique<Engine>(); }
    void OnTestEnd(const testing::TestInfo&) override { engine_.reset(); }

private:
    std::unique_ptr<Engine> engine_;
};

template <class Engine>
int RunTestsOnFreshEngines(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineListener<Engine>);
    return RUN_ALL_TESTS();
}
