// Position 23: the access key of a document being issued.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fiscal/ChaveNFe.h"
#include "sefaz/ChaveAcesso.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ComponenteInterno.h"

namespace trondel::test {
namespace {

TEST(ChaveAcesso, MontaAChaveComCodigoAleatorioEDigitoVerificador) {
    std::string codigo, chave, msg, outroCodigo, outraChave;
    // Arguments in the order the refusal test names them: uf, ano, mes, cnpj, modelo, serie,
    // numero, tipo, then a text. The drawn code and the key come back through the next two.
    ASSERT_EQ(componente::GeraChave("35", "26", "12", "11222333000181", "65", "1", "123", "1",
                                    "qualquer frase", codigo, chave, msg),
              StatusComponente::kChaveGerada)
        << msg;
    ASSERT_EQ(chave.size(), 44u);
    // The first 35 digits are the fields padded to their widths. Then come the 8-digit code and
    // one check digit: 35 + 8 + 1 = 44.
    EXPECT_EQ(chave.substr(0, 35), "35261211222333000181650010000001231");
    EXPECT_EQ(codigo.size(), 8u);
    EXPECT_EQ(chave.substr(35, 8), codigo);
    // The framework's own check of a key (check digit, state, month, CNPJ) accepts it.
    EXPECT_TRUE(TChaveNFe::IsValid(chave)) << chave;

    ASSERT_EQ(componente::GeraChave("35", "26", "12", "11222333000181", "65", "1", "123", "1", "",
                                    outroCodigo, outraChave, msg),
              StatusComponente::kChaveGerada);
    // The second call passes an empty text, and its code must still differ from the first.
    EXPECT_NE(outroCodigo, codigo); // one chance in 10^8 of a false alarm
}

TEST(ChaveAcesso, RefazChavesJaEmitidas) {
    // An NFC-e authorised in production (PR, 2017) and the emission fixture.
    EXPECT_EQ(MontaChaveAcesso("41", "1704", "10422724000187", "65", "1", "7", "1", "00001258"),
              "41170410422724000187650010000000071000012588");
    EXPECT_EQ(MontaChaveAcesso("35", "2612", "11222333000181", "65", "1", "123", "1", "12345678"),
              "35261211222333000181650010000001231123456783");
}

TEST(ChaveAcesso, CodigoIgualAoNumeroESorteadoDeNovo) {
    struct Caso {
        std::string numero;
        std::vector<std::uint32_t> sorteios;
        std::string codigo;
    };
    for (const Caso& c :
         {Caso{"123", {123, 5}, "00000005"}, Caso{"123456789", {23456789, 123456789, 7}, "00000007"},
          Caso{"77", {100000077, 78}, "00000078"}, Caso{"123", {124}, "00000124"}}) {
        SCOPED_TRACE(c.numero);
        std::size_t i = 0;
        // The generator returns sorteios in turn. A draw whose last eight digits equal those of
        // the number is drawn again: 100000077 against "77" is discarded, then 78 gives
        // "00000078". at() throws on an extra call, and i proves every listed draw was used.
        EXPECT_EQ(SorteiaCodigoNumerico(c.numero, [&] { return c.sorteios.at(i++); }), c.codigo);
        EXPECT_EQ(i, c.sorteios.size());
    }
}

TEST(ChaveAcesso, ArgumentosForaDeFormaSaoRecusados) {
    struct Caso {
        std::string uf, ano, mes, cnpj, modelo, serie, numero, tipo;
    };
    const Caso bom{"35", "26", "12", "11222333000181", "65", "1", "123", "1"};
    std::vector<Caso> casos;
    // Each of the eight fields in turn is set to empty, to a non-digit, and to 16 digits; with the
    // two bad months that gives 26 cases.
    for (int campo = 0; campo < 8; ++campo)
        for (const std::string& ruim : {std::string(), std::string("1a"), std::string("1234567890123456")}) {
            Caso c = bom;
            // The field pointers let one loop corrupt any field by its index.
            std::string* alvos[] = {&c.uf, &c.ano, &c.mes, &c.cnpj, &c.modelo, &c.serie, &c.numero, &c.tipo};
            *alvos[campo] = ruim;
            casos.push_back(c);
        }
    for (const char* mes : {"00", "13"}) {
        Caso c = bom;
        c.mes = mes;
        casos.push_back(c);
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf + "|" + c.ano + "|" + c.mes + "|" + c.cnpj + "|" + c.modelo + "|" + c.serie + "|" +
                     c.numero + "|" + c.tipo);
        // The outputs start as "x" so the checks below prove that a refusal empties them.
        std::string codigo = "x", chave = "x", msg;
        EXPECT_EQ(componente::GeraChave(c.uf, c.ano, c.mes, c.cnpj, c.modelo, c.serie, c.numero, c.tipo, "",
                                        codigo, chave, msg),
                  StatusComponente::kArgumentoChaveInvalido);
        EXPECT_TRUE(codigo.empty());
        EXPECT_TRUE(chave.empty());
        EXPECT_FALSE(msg.empty());
    }
}

} // namespace
} // namespace trondel::test
