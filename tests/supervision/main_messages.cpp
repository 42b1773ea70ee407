#include "uTranslatorStrings.h"

#include <gtest/gtest.h>

// The built-in texts are the captions the tests expect.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitMessageTable();
    return RUN_ALL_TESTS();
}
