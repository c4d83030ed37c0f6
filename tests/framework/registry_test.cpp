/*
 * Checks TFactory's name registry: entity lookups that ignore letter case, the reverse lookup from
 * class name to entity name, two classes under one name, the error for unknown names, and lists
 * created by name. The fixture registers the samples before each test and adds two classes that
 * share the name Duplicada.
 */
#include <gtest/gtest.h>

#include "SampleEntities.h"

namespace trondel::test {
namespace {

// Two bare entities whose only role is to share one registered name.
class Primeira : public TEntity<Primeira, TBaseClass> {
public:
    static constexpr const char* ClassName = "TPrimeiraDuplicada";
};
class Segunda : public TEntity<Segunda, TBaseClass> {
public:
    static constexpr const char* ClassName = "TSegundaDuplicada";
};

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSamples();
        // SetUp runs before every test, so call_once registers the pair only once in the process.
        static std::once_flag once;
        std::call_once(once, [] {
            TFactory::RegisterEntity<Primeira>("Duplicada");
            TFactory::RegisterEntity<Segunda>("Duplicada");
        });
    }
};

TEST_F(Registry, NamesAreLookedUpIgnoringCase) {
    for (const char* name : {"Amostra", "amostra", "AMOSTRA"}) {
        auto entity = TFactory::CreateEntity(name);
        ASSERT_TRUE(entity) << name;
        EXPECT_EQ(entity->GetClassType().ClassName, "TAmostra") << name;
        // CreateEntity keeps no reference of its own to what it returns.
        EXPECT_EQ(entity.use_count(), 1) << "the caller holds the only reference";
    }
}

TEST_F(Registry, CreateEntityRunsTheClassConstructor) {
    auto amostra = IntfCast<TAmostra>(TFactory::CreateEntity("Amostra"));
    ASSERT_TRUE(amostra->GetItens()); // owned lists exist
    EXPECT_FALSE(amostra->GetIsPersistent());
}

TEST_F(Registry, EntityNameOfComparesClassNamesExactly) {
    EXPECT_EQ(TFactory::EntityNameOf("TAmostra"), "Amostra");
    // The reverse lookup compares class names exactly, so letter case matters and an unknown class
    // gives an empty name.
    EXPECT_EQ(TFactory::EntityNameOf("tamostra"), "");
    EXPECT_EQ(TFactory::EntityNameOf("TNaoRegistrada"), "");
}

TEST_F(Registry, DuplicateNamesKeepBothAndTheFirstWins) {
    // Lookup by name finds the class registered first, while both classes still map back to the
    // name.
    EXPECT_EQ(TFactory::CreateEntity("duplicada")->GetClassType().ClassName, "TPrimeiraDuplicada");
    EXPECT_EQ(TFactory::EntityNameOf("TSegundaDuplicada"), "Duplicada");
}

TEST_F(Registry, UnregisteredNamesRaise) {
    struct Case {
        std::function<void()> call;
        const char* name;
    } cases[] = {{[] { TFactory::CreateEntity("NotaFiscalTransf"); }, "NotaFiscalTransf"},
                 {[] { TFactory::CreateEntity(""); }, ""},
                 {[] { TFactory::CreateList("Amostra"); }, "Amostra"}};
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EUnregistredEntity& e) {
            EXPECT_EQ(e.what(), std::string("Entidade \"") + c.name + "\" não Registrada na Factory!");
        }
    }
}

TEST_F(Registry, ListsByNameAndThePlainList) {
    // List names also ignore case, and the root element carries the class name TFilhaList.
    auto named = TFactory::CreateList("filhalist");
    EXPECT_TRUE(named->IsEmpty());
    EXPECT_EQ(named->ToXML(true), "<TFilhaList Type=\"TFilhaList\"></TFilhaList>");
    auto plain = TFactory::NewList();
    // NewList gives a new list on each call.
    EXPECT_NE(plain, TFactory::NewList());
    EXPECT_EQ(plain->ToXML(true), "<TBaseList Type=\"TBaseList\"></TBaseList>");
}

} // namespace
} // namespace trondel::test
