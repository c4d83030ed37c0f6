/*
 * Checks how entities turn into XML and back. Each property becomes an element with a Type
 * attribute, in declaration order, inside an Item named by the entity. The tests also cover
 * escaping, dates with the local offset, the decimal separator, and what FromXML does with
 * missing, unknown, read-only and bad input. Clone, ClearLists, CreateWith and the interface
 * checks are tested here as well. LocalZone pins TZ where the text depends on the local offset,
 * and AmostraCompleta supplies an entity with every property filled.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "SampleEntities.h"
#include "framework/BaseHelper.h"
#include "framework/XmlForm.h"

namespace trondel::test {
namespace {

class ObjectXml : public ::testing::Test {
protected:
    void SetUp() override { RegisterSamples(); }
};

// Sets TZ for one test and puts the old one back.
class LocalZone {
public:
    // Keeps the current TZ if there is one, sets the new zone and calls tzset so the C library's
    // local time follows it at once.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts the old TZ back, or removes the variable if there was none, and calls tzset again so
    // later tests see the usual zone.
    ~LocalZone() {
        if (FOld.empty())
            unsetenv("TZ");
        else
            setenv("TZ", FOld.c_str(), 1);
        tzset();
    }

private:
    // Empty when TZ was unset at construction; the destructor then removes the variable.
    std::string FOld;
};

// Each property holds a value that tests a case. Nome has 8-bit bytes, XML special characters and
// CR LF, Descricao has wide characters, Opcoes has two bits set, and Filha and both lists hold
// nested TFilha.
std::shared_ptr<TAmostra> AmostraCompleta() {
    auto a = std::make_shared<TAmostra>();
    a->Id = 42;
    a->Total = 9007199254740993LL; // beyond a double's exact range
    a->Preco = 1234.5;
    a->Emissao = TDateTime::EncodeDateTime(2024, 3, 7, 14, 25, 36, 789);
    a->Dia = TDateTime::EncodeDate(2023, 12, 31);
    a->Valor = Currency::Parse("-1234.5678");
    a->Ativo = true;
    a->Situacao = TSituacao::Cancelada;
    a->Nome = "Farm\xE1"
              "cia S\xE3o Jo\xE3o <Centro> & \"Filial\" 'A'\r\nlinha 2";
    a->Descricao = L"Descri\u00E7\u00E3o \u20AC";
    // Bits 0 and 2 are written as the names opEntrega,opUrgente.
    a->Opcoes = 0b101;
    a->Filha = NovaFilha(7, "filha & cia");
    a->GetItens()->Add(NovaFilha(1, "um"));
    a->GetItens()->Add(NovaFilha(2, "dois"));
    a->GetExtras()->Add(NovaFilha(3, "tr\xEAs"));
    a->SetIsPersistent(true);
    return a;
}

// Pairs of code and name for each item, so two lists compare by content rather than by object.
std::vector<std::pair<int, std::string>> Filhas(const std::shared_ptr<IBaseList>& list) {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < list->Count(); ++i) {
        auto f = std::dynamic_pointer_cast<TFilha>(list->Get(i));
        out.emplace_back(f->GetCodigo(), f->GetNome());
    }
    return out;
}

TEST_F(ObjectXml, FreshEntityWritesOnlyIsPersistent) {
    TVazia v;
    // Without an owner the properties are wrapped in an Item whose Type is the registered entity
    // name. IsPersistent is written even when nothing else is set.
    EXPECT_EQ(v.ToXML(), "<Item Type=\"Vazia\"><IsPersistent Type=\"Boolean\">False</IsPersistent></Item>");
    // With an owner nothing is wrapped.
    EXPECT_EQ(v.ToXML(&v), "<IsPersistent Type=\"Boolean\">False</IsPersistent>");
}

TEST_F(ObjectXml, UnregisteredClassWritesAnEmptyType) {
    TAvulsa a;
    // TAvulsa has no registered entity name, so Type is empty.
    EXPECT_EQ(a.ToXML(), "<Item Type=\"\"><IsPersistent Type=\"Boolean\">False</IsPersistent></Item>");
}

TEST_F(ObjectXml, PropertiesInDeclarationOrderWithTheirTypes) {
    LocalZone zone("UTC");
    auto a = AmostraCompleta();
    // The null Filha and the emptied Extras write no element, while the read-only Somente is still
    // written. A TDate is written in the full date-time form, midnight included.
    a->Filha = nullptr;
    a->GetExtras()->Clear();
    a->GetItens()->Clear();
    a->GetItens()->Add(NovaFilha(1, "um"));
    a->Nome = "x";
    a->Descricao = L"d";
    EXPECT_EQ(
        a->ToXML(),
        "<Item Type=\"Amostra\">"
        "<IsPersistent Type=\"Boolean\">True</IsPersistent>"
        "<Id Type=\"Integer\">42</Id>"
        "<Total Type=\"Int64\">9007199254740993</Total>"
        "<Preco Type=\"Double\">1234.5</Preco>"
        "<Emissao Type=\"TDateTime\">2024-03-07T14:25:36.789Z</Emissao>"
        "<Dia Type=\"TDate\">2023-12-31T00:00:00.000Z</Dia>"
        "<Valor Type=\"Currency\">-1234.5678</Valor>"
        "<Ativo Type=\"Boolean\">True</Ativo>"
        "<Situacao Type=\"TSituacao\">Cancelada</Situacao>"
        "<Nome Type=\"String\">x</Nome>"
        "<Descricao Type=\"WideString\">d</Descricao>"
        "<Opcoes Type=\"TOpcoes\">opEntrega,opUrgente</Opcoes>"
        "<Itens Type=\"TBaseList\"><Item Type=\"Filha\"><IsPersistent Type=\"Boolean\">False</IsPersistent>"
        "<Codigo Type=\"Integer\">1</Codigo><Nome Type=\"String\">um</Nome></Item></Itens>"
        "<Somente Type=\"String\">fixo</Somente>"
        "</Item>");
}

TEST_F(ObjectXml, DateTimeCarriesTheLocalOffset) {
    const TDateTime when = TDateTime::EncodeDateTime(2024, 1, 15, 10, 0, 0, 5);
    struct Case {
        const char* zone;
        const char* text;
    } cases[] = {{"UTC", "2024-01-15T10:00:00.005Z"},
                 {"America/Sao_Paulo", "2024-01-15T10:00:00.005-03:00"},
                 {"Asia/Kolkata", "2024-01-15T10:00:00.005+05:30"}};
    // For each zone the local value is written with that zone's offset and read back to the same
    // local value, millisecond included; 10:00 in Asia/Kolkata becomes 10:00:00.005+05:30.
    for (const Case& c : cases) {
        LocalZone zone(c.zone);
        TAmostra a;
        a.Emissao = when;
        const std::string xml = a.ToXML();
        EXPECT_NE(xml.find(std::string("<Emissao Type=\"TDateTime\">") + c.text + "</Emissao>"),
                  std::string::npos)
            << c.zone << ": " << xml;
        auto back = std::make_shared<TAmostra>();
        back->FromXML(xml);
        EXPECT_EQ(back->Emissao, when) << c.zone;
    }
}

TEST_F(ObjectXml, DateTimeFromAnotherZoneIsConvertedToLocal) {
    LocalZone zone("America/Sao_Paulo");
    TAmostra a;
    // The text is converted to the local zone, -03:00 here. So 10:00+02:00 is 08:00 UTC and 05:00
    // local, and 01:30Z on the 15th is 22:30 on the 14th.
    a.FromXML("<Item><Emissao Type=\"TDateTime\">2024-01-15T10:00:00.250+02:00</Emissao>"
              "<Dia Type=\"TDate\">2024-01-15T01:30:00Z</Dia></Item>");
    EXPECT_EQ(a.Emissao, TDateTime::EncodeDateTime(2024, 1, 15, 5, 0, 0, 250));
    // The TDate keeps the time the conversion gave it; it is not cut to midnight.
    EXPECT_EQ(a.Dia, TDateTime::EncodeDateTime(2024, 1, 14, 22, 30, 0));
}

TEST_F(ObjectXml, SpecialCharactersAreEscapedAndComeBackUnchanged) {
    TVazia v;
    v.Texto = "a < b & c \"d\"";
    const std::string xml = v.ToXML();
    // <, & and " become entities, and reading turns them back.
    EXPECT_NE(xml.find("<Texto Type=\"String\">a &lt; b &amp; c &quot;d&quot;</Texto>"), std::string::npos)
        << xml;
    TVazia back;
    back.FromXML(xml);
    EXPECT_EQ(back.Texto, v.Texto);
}

TEST_F(ObjectXml, EscapeXmlTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"&'\"<>", "&amp;&apos;&quot;&lt;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"S\xE3o Paulo", "S\xE3o Paulo"},
    };
    // The apostrophe is escaped too. An existing entity is escaped again rather than kept, and
    // bytes above 127 pass through unchanged.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TBaseHelper::EscapeXML(in), out) << in;
}

TEST_F(ObjectXml, CloneKeepsEveryWritablePropertyButNotPersistence) {
    LocalZone zone("America/Sao_Paulo");
    auto a = AmostraCompleta();
    // Clone gives a new object with every writable property; nested objects and lists become new
    // copies.
    auto copy = IntfCast<TAmostra>(a->Clone());
    ASSERT_NE(copy, a);
    EXPECT_FALSE(copy->GetIsPersistent());
    EXPECT_EQ(copy->Id, a->Id);
    EXPECT_EQ(copy->Total, a->Total);
    EXPECT_EQ(copy->Preco, a->Preco);
    EXPECT_EQ(copy->Emissao, a->Emissao); // to the millisecond
    EXPECT_EQ(copy->Dia, a->Dia);
    EXPECT_EQ(copy->Valor, a->Valor);
    EXPECT_EQ(copy->Ativo, a->Ativo);
    EXPECT_EQ(copy->Situacao, a->Situacao);
    EXPECT_EQ(copy->Nome, a->Nome); // 8-bit bytes and CR LF as they were
    EXPECT_EQ(copy->Descricao, a->Descricao);
    EXPECT_EQ(copy->Opcoes, a->Opcoes);
    ASSERT_TRUE(copy->Filha);
    EXPECT_NE(copy->Filha, a->Filha);
    EXPECT_EQ(copy->Filha->GetNome(), "filha & cia");
    EXPECT_EQ(Filhas(copy->GetItens()), Filhas(a->GetItens()));
    EXPECT_NE(copy->GetItens(), a->GetItens());
    EXPECT_EQ(Filhas(copy->GetExtras()), Filhas(a->GetExtras()));
    // The two texts differ only in the first True, which belongs to IsPersistent because that
    // element is written first.
    EXPECT_EQ(copy->ToXML(), a->ToXML().replace(a->ToXML().find("True"), 4, "False"));
}

TEST_F(ObjectXml, FloatsUseTheRegionalSeparator) {
    // The separator set here applies to both writing and reading Double and Currency values.
    xmlform::SetDecimalSeparator(',');
    TAmostra a;
    a.Preco = 0.25;
    a.Valor = Currency::Parse("10.5");
    const std::string xml = a.ToXML();
    TAmostra back;
    back.FromXML(xml);
    // Once the comma is set, a dot is no longer accepted.
    EXPECT_THROW(back.FromXML("<Item><Preco Type=\"Double\">1.5</Preco></Item>"), EConvertError);
    // '\0' is set before the checks below; the other tests here expect a dot, as in 1234.5.
    xmlform::SetDecimalSeparator('\0');
    EXPECT_NE(xml.find(">0,25</Preco>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">10,5</Valor>"), std::string::npos) << xml;
    EXPECT_EQ(back.Preco, 0.25);
    EXPECT_EQ(back.Valor, Currency::Parse("10.5"));
}

TEST_F(ObjectXml, EmptyValuesAreLeftOutAndKeepWhatTheObjectHad) {
    TVazia v;
    v.Texto = "antes";
    v.Filha = NovaFilha(1, "antes");
    // A fresh TVazia writes only IsPersistent, since an empty Texto and a null Filha are left out.
    // Reading that text leaves both values as they were.
    v.FromXML(TVazia().ToXML());
    EXPECT_EQ(v.Texto, "antes");
    EXPECT_EQ(v.Filha->GetNome(), "antes");
}

TEST_F(ObjectXml, UnknownElementsAndReadOnlyPropertiesAreIgnored) {
    TAmostra a;
    a.Id = 5;
    // Id is absent from the text, so it keeps 5. The IsPersistent in the text is not applied, and
    // neither is the read-only Somente.
    a.FromXML("<Item Type=\"Amostra\"><Desconhecido Type=\"String\">x</Desconhecido>"
              "<IsPersistent Type=\"Boolean\">True</IsPersistent><Somente Type=\"String\">outro</Somente>"
              "<nome Type=\"String\">n</nome></Item>");
    EXPECT_EQ(a.Id, 5);
    EXPECT_FALSE(a.GetIsPersistent());
    EXPECT_EQ(a.Somente, "fixo");
    EXPECT_EQ(a.Nome, "n"); // property names ignore letter case
}

TEST_F(ObjectXml, ReadOnlyListIsFilledInPlace) {
    TAmostra a;
    const auto owned = a.GetItens();
    owned->Add(NovaFilha(9, "antigo"));
    // The read-only list keeps its identity. Its old item is gone, so the list is emptied before
    // the items from the text are added.
    a.FromXML(AmostraCompleta()->ToXML());
    EXPECT_EQ(a.GetItens(), owned);
    EXPECT_EQ(Filhas(owned), (std::vector<std::pair<int, std::string>>{{1, "um"}, {2, "dois"}}));
}

TEST_F(ObjectXml, NestedEntityWithoutTheDeclaredInterfaceIsDropped) {
    TVazia v;
    v.Filha = NovaFilha(1, "fica");
    // Estranha is registered but is not the type Filha declares, so the element is dropped and the
    // old child stays.
    v.FromXML(
        "<Item><Filha Type=\"Estranha\"><IsPersistent Type=\"Boolean\">False</IsPersistent></Filha></Item>");
    EXPECT_EQ(v.Filha->GetNome(), "fica");
}

TEST_F(ObjectXml, UnregisteredTypeRaisesAndKeepsWhatWasLoadedBefore) {
    TVazia v;
    try {
        v.FromXML(
            "<Item><Texto Type=\"String\">novo</Texto><Filha Type=\"NaoExiste\"><X>1</X></Filha></Item>");
        FAIL() << "no exception";
    } catch (const EUnregistredEntity& e) {
        EXPECT_STREQ(e.what(), "Entidade \"NaoExiste\" não Registrada na Factory!");
    }
    // Texto came before the failing element and stays applied; nothing is rolled back.
    EXPECT_EQ(v.Texto, "novo");
}

TEST_F(ObjectXml, MalformedXmlRaisesAndLeavesTheObject) {
    // An unclosed root, an end tag that differs in letter case, empty text, and text with no
    // element.
    const char* cases[] = {"<Item><Texto Type=\"String\">novo</Texto>", "<Item><Texto>novo</texto></Item>",
                           "", "texto solto"};
    for (const char* xml : cases) {
        TVazia v;
        v.Texto = "antes";
        EXPECT_THROW(v.FromXML(xml), EXmlParseError) << xml;
        // The parse fails before any property is touched.
        EXPECT_EQ(v.Texto, "antes") << xml;
    }
}

TEST_F(ObjectXml, BadValuesRaise) {
    // A non-numeric integer, an unknown enumeration name, an unknown set member, month 13, and a
    // word given as a Double.
    const char* cases[] = {"<Item><Id Type=\"Integer\">12a</Id></Item>",
                           "<Item><Situacao Type=\"TSituacao\">Perdida</Situacao></Item>",
                           "<Item><Opcoes Type=\"TOpcoes\">opEntrega,opNada</Opcoes></Item>",
                           "<Item><Emissao Type=\"TDateTime\">2024-13-01T00:00:00</Emissao></Item>",
                           "<Item><Preco Type=\"Double\">um</Preco></Item>"};
    for (const char* xml : cases) {
        TAmostra a;
        EXPECT_ANY_THROW(a.FromXML(xml)) << xml;
    }
}

TEST_F(ObjectXml, ClearListsEmptiesOnlyLists) {
    auto a = AmostraCompleta();
    // Only list properties are emptied; Filha and plain values stay.
    a->ClearLists();
    EXPECT_TRUE(a->GetItens()->IsEmpty());
    EXPECT_TRUE(a->GetExtras()->IsEmpty());
    ASSERT_TRUE(a->Filha);
    EXPECT_EQ(a->Id, 42);
}

TEST_F(ObjectXml, CreateWithSetsPropertiesByName) {
    auto filha = NovaFilha(3, "f");
    // Names and values pair up by position, and each value converts to its property's type. The
    // integer 1 gives TSituacao::Fechada, and Variant "var" gives L"var".
    auto a = TBaseClass::CreateWith<TAmostra>(
        {"Id", "Nome", "Ativo", "Preco", "Valor", "Emissao", "Situacao", "Filha", "Total", "Descricao"},
        {7, "nome", true, 2.5, Currency::Parse("3.25"), TDateTime::EncodeDate(2024, 2, 29), 1, filha,
         int64_t{1} << 40, Variant("var")});
    EXPECT_EQ(a->Id, 7);
    EXPECT_EQ(a->Nome, "nome");
    EXPECT_TRUE(a->Ativo);
    EXPECT_EQ(a->Preco, 2.5);
    EXPECT_EQ(a->Valor, Currency::Parse("3.25"));
    EXPECT_EQ(a->Emissao, TDateTime::EncodeDate(2024, 2, 29));
    EXPECT_EQ(a->Situacao, TSituacao::Fechada);
    EXPECT_EQ(a->Filha, filha);
    EXPECT_EQ(a->Total, int64_t{1} << 40);
    EXPECT_EQ(a->Descricao, L"var");
}

TEST_F(ObjectXml, CreateWithRejectsWhatAPropertyCannotTake) {
    const int x = 0;
    struct Case {
        std::string name;
        TVarRec value;
    } cases[] = {{"Id", TVarRec(static_cast<const void*>(&x))},
                 {"Id", TVarRec("texto")},
                 {"Somente", TVarRec("read-only")},
                 {"NaoExiste", TVarRec(1)},
                 {"Filha", TVarRec(std::shared_ptr<IBaseIntf>(std::make_shared<TEstranha>()))}};
    // A raw pointer and text for an Integer, a read-only property, an unknown name, and an entity
    // that is not what Filha declares. Each raises the same message naming the property.
    for (const Case& c : cases) {
        try {
            TBaseClass::CreateWith<TAmostra>({c.name}, {c.value});
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), "Não foi possível configurar a propriedade \"" + c.name + "\"");
        }
    }
}

TEST_F(ObjectXml, InterfaceIdentityAndChecks) {
    std::shared_ptr<IBaseIntf> a = std::make_shared<TAmostra>();
    // Supports answers by interface id, for the entity's own interface and the base one.
    EXPECT_TRUE(a->Supports(IAmostra::IID));
    EXPECT_TRUE(a->Supports(IBaseIntf::IID));
    EXPECT_FALSE(a->Supports(IFilha::IID));
    EXPECT_TRUE(IntfCast<IAmostra>(a));
    EXPECT_THROW(IntfCast<IFilha>(a), EIntfCastError);
    // The class name TAmostra and the registered entity name Amostra differ.
    EXPECT_EQ(a->GetClassType().ClassName, "TAmostra");
    EXPECT_EQ(a->GetEntityName(), "Amostra");
    // Classes that implement neither answer with the abstract-method error.
    EXPECT_THROW(a->Validate(), EAbstractError);
    EXPECT_THROW(a->IsKeyValid(), EAbstractError);
}

} // namespace
} // namespace trondel::test
