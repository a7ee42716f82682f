/*
 * Checks the composer's fixed vocabularies: the thirteen phrase menus and their item counts, and
 * the mapping between menu items and command ids. It also checks the button rows that insert
 * characters and the option lists for goods, vehicles and resend choices. PhraseCommandId and
 * PhraseForCommand must agree on all 299 items, and the ids just outside those tested give empty
 * text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/publish/ComposerLists.h"
#include "core/publish/PhraseVocabulary.h"

namespace tarvo {
namespace {

TEST(VocabularyTest, ThirteenMenusWithTheirItemCounts) {
    const auto& menus = PhraseMenus();
    const std::pair<const char*, size_t> expected[] = {
        {"[常用字]", 23}, {"[常用词]", 30}, {"[单位]", 9},  {"[其它]", 19},       {"[货物1]", 5},
        {"[货物2]", 29},  {"[货物3]", 40},  {"[车型]", 22}, {"[车长]", 22},       {"[运费]", 5},
        {"[地方特色一]", 27}, {"[地方特色二]", 47}, {"[常用短语]", 21}};
    // Menus are compared by position, so their order is part of what is checked.
    ASSERT_EQ(menus.size(), std::size(expected));
    size_t total = 0;
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i].button, expected[i].first);
        EXPECT_EQ(menus[i].items.size(), expected[i].second) << menus[i].button;
        for (auto item : menus[i].items) EXPECT_FALSE(item.empty()) << menus[i].button;
        total += menus[i].items.size();
    }
    // 23+30+9+19+5+29+40+22+22+5+27+47+21 = 299, the total the command-id test relies on.
    EXPECT_EQ(total, 299u);
    EXPECT_EQ(menus[10].caption, "地方特色关键字");
}

TEST(VocabularyTest, EveryItemHasItsOwnCommand) {
    std::set<int> ids;
    const auto& menus = PhraseMenus();
    for (int m = 0; m < static_cast<int>(menus.size()); ++m) {
        for (int i = 0; i < static_cast<int>(menus[m].items.size()); ++i) {
            const int id = PhraseCommandId(m, i);
            // insert().second is false for an id already seen, so any two items sharing a command
            // id fail here.
            EXPECT_TRUE(ids.insert(id).second) << id;
            EXPECT_EQ(PhraseForCommand(id), menus[m].items[i]);
        }
    }
    EXPECT_EQ(ids.size(), 299u);
    // The id one below kFirstPhraseCommand and the id kFirstPhraseCommand + 299 must both give
    // empty text.
    EXPECT_TRUE(PhraseForCommand(kFirstPhraseCommand - 1).empty());
    EXPECT_TRUE(PhraseForCommand(kFirstPhraseCommand + 299).empty());
    // The set phrases keep their ASCII blank.
    EXPECT_EQ(PhraseForCommand(PhraseCommandId(12, 12)), "今天定车 明天装车");
}

TEST(VocabularyTest, TheHyphenAndBlankButtonsInsertOtherCharacters) {
    auto row = DigitAndPunctuationButtons();
    ASSERT_EQ(row.size(), 20u);
    EXPECT_EQ(FrequentCharacterButtons().size(), 13u);
    for (const auto& b : row) {
        // The full-width minus caption inserts an ASCII hyphen, and the blank caption inserts the
        // ideographic space U+3000; every other button inserts its own caption.
        if (b.caption == "－") {
            EXPECT_EQ(b.inserts, "-");
        } else if (b.caption == " ") {
            EXPECT_EQ(b.inserts, "\u3000");
        } else {
            EXPECT_EQ(b.inserts, b.caption);
        }
    }
}

TEST(VocabularyTest, ComposerListsAndResendChoices) {
    EXPECT_EQ(composer::Goods().size(), 54u);
    EXPECT_EQ(composer::Goods()[0], "");
    EXPECT_EQ(composer::BodyTypes().size(), 17u);
    EXPECT_EQ(composer::Notes().size(), 18u);
    EXPECT_EQ(composer::Lengths().size(), 17u);
    EXPECT_EQ(composer::AxleTypes().size(), 12u);
    EXPECT_EQ(composer::PriceUnits().size(), 17u);
    EXPECT_EQ(composer::Units().size(), 8u);
    // The first interval choice has value 0. ResendIntervalIndex maps a minute count to its
    // choice's position, or to -1 when no choice has that value, as for 7.
    EXPECT_EQ(composer::ResendIntervals()[0].value, 0);
    EXPECT_EQ(composer::ResendIntervals()[composer::ResendIntervalIndex(10)].text, "每10分钟重发一次");
    EXPECT_EQ(composer::ResendCounts()[composer::ResendCountIndex(10)].text, "一共重发 10次");
    EXPECT_EQ(composer::ResendIntervalIndex(7), -1);
    // Kind names are matched by set: 长期货源 counts as cargo, and 即时货源 is not a vehicle kind.
    EXPECT_TRUE(composer::IsCargoKind("长期货源"));
    EXPECT_TRUE(composer::IsVehicleKind("即时车源"));
    EXPECT_FALSE(composer::IsVehicleKind("即时货源"));
}

}  // namespace
}  // namespace tarvo
