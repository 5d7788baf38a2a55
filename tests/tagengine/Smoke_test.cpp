/*
 * Checks that an untouched tag object reports -1 for handle and length.
 */
#include "ID3_Tag.h"

#include <gtest/gtest.h>

TEST(TagObject, FreshObjectHasNoFile)
{
    ID3_Tag tag;
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_EQ(tag.GetFileLength(), -1);
}
