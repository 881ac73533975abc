#include "params/RegisterText.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty value means that the text must be refused.
struct TextCase {
    const char* text;
    std::optional<int32_t> value;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text) << " is ";
    if (c.value)
        *os << *c.value;
    else
        *os << "no word";
}

class ParseRegisterTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseRegisterTextTable, TakesDecimalWordsOnly)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(ParseRegisterText(c.text), c.value) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRegisterTextTable,
    ::testing::Values(TextCase{"0", 0}, TextCase{"300", 300}, TextCase{"-1", -1}, TextCase{"+12", 12},
                      TextCase{"  42 ", 42}, TextCase{"32767", 32767}, TextCase{"-32768", -32768}, TextCase{"007", 7},
                      // Never 0 and never the low 16 bits of something else.
                      TextCase{"", std::nullopt}, TextCase{"   ", std::nullopt}, TextCase{"-", std::nullopt},
                      TextCase{"abc", std::nullopt}, TextCase{"12a", std::nullopt}, TextCase{"1 2", std::nullopt},
                      TextCase{"1.5", std::nullopt}, TextCase{"0x10", std::nullopt}, TextCase{"--1", std::nullopt},
                      TextCase{"32768", std::nullopt}, TextCase{"-32769", std::nullopt},
                      TextCase{"70000", std::nullopt}, TextCase{"65535", std::nullopt},
                      TextCase{"99999999999999999999999", std::nullopt}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return "Text_" + casenames::Spelled(info.param.text); });

TEST(BadBoxesMessage, EmptyWhenEveryBoxHoldsAWord)
{
    const std::vector<BoxText> boxes = {{"Pp:", "300"}, {"Pd:", "-32768"}, {"Pf:", " 5"}};
    EXPECT_EQ(BadBoxesMessage(boxes), "");
}

TEST(BadBoxesMessage, NamesEachBadBoxWithItsTextAndTheRange)
{
    // Three of the four boxes are bad: too large, empty and not a number. An empty text is still
    // quoted, so the reader sees "" after the label.
    const std::vector<BoxText> boxes = {{"Pp:", "70000"}, {"Pd:", "12"}, {"Pf:", ""}, {"Vel Limit:", "fast"}};
    const std::string message = BadBoxesMessage(boxes);
    EXPECT_NE(message.find("-32768"), std::string::npos) << message;
    EXPECT_NE(message.find("32767"), std::string::npos) << message;
    EXPECT_NE(message.find("Pp: \"70000\""), std::string::npos) << message;
    EXPECT_NE(message.find("Pf: \"\""), std::string::npos) << message;
    EXPECT_NE(message.find("Vel Limit: \"fast\""), std::string::npos) << message;
    EXPECT_EQ(message.find("Pd:"), std::string::npos) << "a good box is not named: " << message;
}

// A box with nothing but blanks counts as empty. A wrong text gets no hint, because its box has
// been filled in already.
TEST(BadBoxesMessage, SaysWhatToDoOnlyWhenABoxIsEmpty)
{
    const char hint[] = "press UpLoad first, or type a value";
    for (const char* empty : {"", "  "}) {
        const std::vector<BoxText> boxes = {{"Pp:", "12"}, {"Vp:", empty}};
        EXPECT_NE(BadBoxesMessage(boxes).find(hint), std::string::npos) << '"' << empty << '"';
    }
    const std::vector<BoxText> wrong = {{"Pp:", "70000"}, {"Vp:", "x"}};
    EXPECT_EQ(BadBoxesMessage(wrong).find(hint), std::string::npos) << BadBoxesMessage(wrong);
}

}  // namespace
