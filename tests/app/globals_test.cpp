/*
 * Checks that one reset restores the shared variables and runs the function a module registered.
 */
#include "app/globals.h"

#include <gtest/gtest.h>

namespace {

int moduleCounter = 7;
const vistolo::ModuleState counterState([] { moduleCounter = 0; });

TEST(SharedState, ResetPutsBackTheSharedVariablesAndEveryModulesOwn) {
    vistolo::FotoCorrente = 12;
    vistolo::InRipetizione = platform::True;
    // Nonzero, so the last check fails unless the registered lambda ran.
    moduleCounter = 5;
    vistolo::resetSharedState();
    EXPECT_EQ(vistolo::FotoCorrente, 0);
    EXPECT_EQ(vistolo::InRipetizione, platform::False);
    EXPECT_EQ(moduleCounter, 0);
}

} // namespace
