#include "CommaText.h"
#include "Cp1251.h"

#include <gtest/gtest.h>

namespace {

// The language file's list values (LVCOLUMNS, SBPANELS, Items) are comma text.
struct SplitCase
{
    const char* text;
    QStringList items;
};

class CommaTextSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(CommaTextSplit, Splits)
{
    EXPECT_EQ(commatext::split(QString::fromUtf8(GetParam().text)), GetParam().items) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Values, CommaTextSplit,
                         testing::Values(SplitCase{"a,b,c", {"a", "b", "c"}}, SplitCase{"a b", {"a", "b"}},
                                         SplitCase{"\"Время записи\",Оператор", {"Время записи", "Оператор"}},
                                         SplitCase{"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
                                         SplitCase{"a,", {"a", ""}}, SplitCase{"", {}}, SplitCase{"\"open", {"open"}}));

TEST(CommaText, JoinRoundTrips)
{
    const QStringList items{"plain", "with blank", "", "q\"uote", "a,b"};
    EXPECT_EQ(commatext::split(commatext::join(items)), items);
}

TEST(Cp1251, RoundTripsCyrillicAndMarksTheRest)
{
    const QString text = QStringLiteral("ЗИРК ДВЭ ТАЛВ ёЁ №");
    EXPECT_EQ(cp1251::decode(cp1251::encode(text)), text);
    EXPECT_EQ(cp1251::encode(QStringLiteral("中")), QByteArray("?"));
    EXPECT_EQ(cp1251::encode(QStringLiteral("А")), QByteArray("\xC0"));
}

} // namespace
