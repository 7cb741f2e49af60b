// unit_test_main.cpp - GoogleTest main for tests that need no display.
#include <gtest/gtest.h>

#include "test_env.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    qtest::setup_process(argv[0]);
    return RUN_ALL_TESTS();
}
