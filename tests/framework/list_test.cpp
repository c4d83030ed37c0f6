/*
 * Exercises IBaseList and its iterator on lists of TFilha built by small helpers. The tests cover
 * walking by index in both directions, the one iterator each list hands out, XML round trips, bulk
 * adds, sorting with caller comparators, saving to disk and index checks. Each test first
 * registers the sample entities, because FromXML and CreateList resolve names through TFactory.
 * The helpers cast items to TFilha, so they are only used on lists that hold TFilha.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "SampleEntities.h"

namespace trondel::test {
namespace {

class Lists : public ::testing::Test {
protected:
    void SetUp() override { RegisterSamples(); }
};

// Builds a plain list with one TFilha per code, named "f" plus the code, so ListaDe({3}) holds
// code 3 named "f3".
std::shared_ptr<IBaseList> ListaDe(std::initializer_list<int> codigos) {
    auto list = TFactory::NewList();
    for (int c : codigos)
        list->Add(NovaFilha(c, "f" + std::to_string(c)));
    return list;
}

// Reads the codes back in list order, so tests can compare whole vectors.
std::vector<int> Codigos(const std::shared_ptr<IBaseList>& list) {
    std::vector<int> out;
    for (int i = 0; i < list->Count(); ++i)
        out.push_back(std::dynamic_pointer_cast<TFilha>(list->Get(i))->GetCodigo());
    return out;
}

int CodigoDe(const std::shared_ptr<IInterface>& item) {
    return std::dynamic_pointer_cast<TFilha>(item)->GetCodigo();
}

TEST_F(Lists, IteratorStartsAtZeroAndIsShared) {
    auto list = ListaDe({1, 2, 3});
    auto it = list->GetIterator();
    // GetIterator returns the same iterator object on each call, so moving one handle moves them
    // all.
    EXPECT_EQ(list->GetIterator(), it);
    // A fresh iterator sits at index 0, on the first item rather than before it.
    EXPECT_EQ(it->GetIndex(), 0);
    ASSERT_TRUE(it->Next()); // without Reset the first item is skipped
    EXPECT_EQ(CodigoDe(it->Current()), 2);

    std::vector<int> seen;
    // Reset moves to index -1, before the first item, where Current is empty. The loop then works
    // through fresh GetIterator handles, which only works because they share this state.
    list->GetIterator()->Reset();
    EXPECT_EQ(it->GetIndex(), -1);
    EXPECT_FALSE(it->Current());
    while (list->GetIterator()->Next())
        seen.push_back(CodigoDe(list->GetIterator()->Current()));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(it->GetIndex(), 2); // Next at the end leaves the index alone
}

TEST_F(Lists, BackwardWalk) {
    auto list = ListaDe({1, 2, 3});
    auto it = list->GetIterator();
    // ResetToEnd puts the index at Count, one past the last item, so the first Prior lands on
    // index 2 and the walk stops at 0.
    it->ResetToEnd();
    EXPECT_EQ(it->GetIndex(), 3);
    EXPECT_FALSE(it->Current());
    std::vector<int> seen;
    while (it->Prior())
        seen.push_back(CodigoDe(it->Current()));
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(it->GetIndex(), 0);
}

TEST_F(Lists, EmptyListAnswers) {
    auto list = TFactory::NewList();
    auto it = list->GetIterator();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_FALSE(it->HasItems());
    EXPECT_FALSE(it->Next());
    EXPECT_FALSE(it->Prior());
    EXPECT_FALSE(it->Current());
    it->ResetToEnd();
    // With no items, ResetToEnd still gives Count, which is 0.
    EXPECT_EQ(it->GetIndex(), 0);
    // Without the root flag an empty list writes nothing; with it, the root element is named after
    // the class and carries that name as Type.
    EXPECT_EQ(list->ToXML(false), "");
    EXPECT_EQ(list->ToXML(true), "<TBaseList Type=\"TBaseList\"></TBaseList>");
    EXPECT_THROW(list->First(), EListError);
    EXPECT_THROW(list->Get(0), EListError);
    // The comparator throws if it is ever called, so this checks that sorting an empty list makes
    // no comparison.
    list->Sort([](auto&, auto&) -> int { throw std::logic_error("not called"); });
}

TEST_F(Lists, IteratorOutlivingItsListAnswersNothing) {
    std::shared_ptr<IBaseIterator> it;
    {
        auto list = ListaDe({1});
        it = list->GetIterator();
        it->Reset();
    }
    // The list is gone by now while the test still holds the iterator, which then answers as if
    // the list were empty.
    EXPECT_FALSE(it->HasItems());
    EXPECT_FALSE(it->Next());
    EXPECT_FALSE(it->Current());
}

TEST_F(Lists, ItemsThatAreNoEntities) {
    auto list = ListaDe({1});
    list->Add(std::make_shared<TCoisa>());
    // ToXML(false) equals the first item's XML alone, so the TCoisa added second writes nothing.
    EXPECT_EQ(list->ToXML(false), IntfCast<IBaseIntf>(list->Get(0))->ToXML()); // skipped
    auto it = list->GetIterator();
    it->ResetToEnd();
    ASSERT_TRUE(it->Prior());
    // Current casts the item at the index and raises EIntfCastError for the TCoisa.
    EXPECT_THROW(it->Current(), EIntfCastError);
}

TEST_F(Lists, FromXmlAppendsCopiesInOrder) {
    auto source = ListaDe({3, 1, 2});
    auto target = ListaDe({9});
    // FromXML appends after the existing item 9 and builds new objects from the text, so target
    // ends with equal but distinct items.
    target->FromXML(source->ToXML(true));
    EXPECT_EQ(Codigos(target), (std::vector<int>{9, 3, 1, 2}));
    EXPECT_NE(target->Get(1), source->Get(0));
    EXPECT_EQ(IntfCast<TFilha>(target->Get(1))->GetNome(), "f3");

    // Text that is only whitespace is accepted and adds nothing.
    target->FromXML(" \r\n\t ");
    EXPECT_EQ(target->Count(), 4);
}

TEST_F(Lists, FromXmlRejectsAnotherListsRoot) {
    auto list = ListaDe({1});
    auto named = TFactory::CreateList("FilhaList");
    named->Add(NovaFilha(2, "x"));
    try {
        // The root here is TFilhaList, not this list's TBaseList, so the whole text is refused
        // before any item is added.
        list->FromXML(named->ToXML(true));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "XML Inválido para a lista: TBaseList");
    }
    EXPECT_EQ(Codigos(list), std::vector<int>{1});
}

TEST_F(Lists, FromXmlKeepsItemsAddedBeforeAnUnregisteredOne) {
    auto list = TFactory::NewList();
    // The middle item names an unregistered type. Items are added as they are read, so code 1
    // stays and code 2 is never reached.
    const std::string xml = "<TBaseList Type=\"TBaseList\">" + NovaFilha(1, "a")->ToXML() +
                            "<Item Type=\"Sumida\"></Item>" + NovaFilha(2, "b")->ToXML() + "</TBaseList>";
    EXPECT_THROW(list->FromXML(xml), EUnregistredEntity);
    EXPECT_EQ(Codigos(list), std::vector<int>{1});
}

TEST_F(Lists, AddAll) {
    auto list = ListaDe({1, 2});
    list->AddAll(ListaDe({3, 4}));
    EXPECT_EQ(Codigos(list), (std::vector<int>{1, 2, 3, 4}));
    list->AddAll(list); // ends: the count is taken first
    EXPECT_EQ(Codigos(list), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(list->Get(0), list->Get(4)); // references, not copies
}

TEST_F(Lists, Sort) {
    // Two items, reversed and already sorted runs, repeated codes, all equal and ten shuffled
    // codes, each checked against std::sort.
    const std::vector<std::vector<int>> cases = {{2, 1},
                                                 {3, 1, 2},
                                                 {5, 4, 3, 2, 1},
                                                 {1, 2, 3, 4, 5},
                                                 {2, 1, 2, 1, 2},
                                                 {7, 7, 7},
                                                 {9, 3, 8, 1, 7, 2, 6, 4, 5, 0}};
    // Ascending by the difference of the codes, negative when a goes first; codes 3 and 8 give -5.
    const TCompare crescente = [](const auto& a, const auto& b) { return CodigoDe(a) - CodigoDe(b); };
    for (const auto& input : cases) {
        auto list = TFactory::NewList();
        for (int c : input)
            list->Add(NovaFilha(c, ""));
        list->Sort(crescente);
        auto expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Codigos(list), expected);
    }
}

TEST_F(Lists, SortingOneItemComparesItWithItself) {
    auto list = ListaDe({1});
    const auto item = list->Get(0);
    int calls = 0;
    // Even a single item reaches the comparator, paired with itself, and stays where it is.
    list->Sort([&](const auto& a, const auto& b) {
        ++calls;
        EXPECT_EQ(a, item);
        EXPECT_EQ(b, item);
        return 0;
    });
    EXPECT_GT(calls, 0);
    EXPECT_EQ(list->Get(0), item);
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(Lists, CompareThatRaisesAbortsTheSortKeepingEveryItem) {
    auto list = ListaDe({5, 4, 3, 2, 1});
    int calls = 0;
    // The fourth comparison throws and the exception leaves Sort. The list still holds all five
    // items in some order, so the codes are sorted before the check.
    EXPECT_THROW(list->Sort([&](const auto& a, const auto& b) {
        if (++calls == 4)
            throw std::runtime_error("falhou");
        return CodigoDe(a) - CodigoDe(b);
    }),
                 std::runtime_error);
    auto codigos = Codigos(list);
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Lists, SaveToFile) {
    // The folder name carries the process id, so each process uses its own folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("trondel_list_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "lista.xml";
    auto list = ListaDe({1, 2});
    list->SaveToFile(file.string());
    // Read in binary so the CR LF that SaveToFile appends arrives unchanged.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), list->ToXML(true) + "\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no temporary left
    // A parent folder that does not exist makes SaveToFile throw.
    EXPECT_ANY_THROW(list->SaveToFile((folder / "nao-existe" / "lista.xml").string()));
    std::filesystem::remove_all(folder);
}

TEST_F(Lists, IndexErrors) {
    auto list = ListaDe({1, 2});
    // Valid indexes run from 0 to Count - 1; outside that range Get and Delete raise EListError.
    EXPECT_THROW(list->Get(2), EListError);
    EXPECT_THROW(list->Get(-1), EListError);
    EXPECT_THROW(list->Delete(5), EListError);
    list->Insert(2, NovaFilha(3, "")); // at the end is allowed
    EXPECT_EQ(Codigos(list), (std::vector<int>{1, 2, 3}));
    // Remove returns the index the item had; an item not in the list gives -1 and leaves the list
    // unchanged.
    EXPECT_EQ(list->Remove(list->Get(0)), 0);
    EXPECT_EQ(list->Remove(NovaFilha(1, "")), -1);
    EXPECT_EQ(Codigos(list), (std::vector<int>{2, 3}));
}

} // namespace
} // namespace trondel::test
