/*
 * Loads IBGE cities and finds one by name. Both DAO lookups extend one select over live cidade
 * rows with a single condition. They map the first row by column name through Mapear into a
 * factory-made "CidadeIBGE" entity. BuscarCidadePorNome first strips accents in the encoding of
 * the local connection. It then asks the cidades table for a municipality code by municipality
 * name, then by district name, and loads the city with that IBGE code.
 */
#include "fiscal/CidadeIBGE.h"

#include "fiscal/BaseDao.h"
#include "fiscal/FilialMapeamento.h"

namespace trondel {

namespace {

const std::string kSelectCidade =
    " select cidade_id, nome_cidade, cod_cidade_ibge, uf from cidade  where apagado <> \"S\" ";

ICidadeIBGEPtr Mapear(const SqlRowSource& row) {
    auto cidade = TBaseDao::Criar<ICidadeIBGE>("CidadeIBGE");
    cidade->SetCidadeId(row.FieldByName("cidade_id").AsInteger());
    cidade->SetNomeCidade(row.FieldByName("nome_cidade").AsString());
    cidade->SetCodCidadeIbge(row.FieldByName("cod_cidade_ibge").AsString());
    cidade->SetUf(row.FieldByName("uf").AsString());
    return cidade;
}

// cod_mun of the first live row whose column (nome_mun or nome_distr) is the name.
std::string CodigoMunicipio(const std::string& coluna, int codigoUf, const std::string& nome) {
    // The column name is placed into the text, while the state and the name are parameters; only
    // the two column names passed below reach it. limit 1 keeps a single match when names repeat.
    auto dados = dmGerente().AbrirClientDataSetLocal(" select cod_mun from cidades where apagado <> \"S\" "
                                                     " and uf = :uf and " +
                                                         coluna + " = :nome limit 1",
                                                     {Variant(codigoUf), Variant(nome)});
    // An inactive or empty result reads as not found, which sends the caller on to districts.
    if (!dados->Active() || dados->IsEmpty())
        return "";
    dados->First();
    return dados->FieldByName("cod_mun").AsString();
}

} // namespace

void TCidadeIBGE::DefineProperties(TPropertyBuilder<TCidadeIBGE>& p) {
    p.Integer("CidadeId", &TCidadeIBGE::GetCidadeId, &TCidadeIBGE::SetCidadeId);
    p.String("NomeCidade", &TCidadeIBGE::GetNomeCidade, &TCidadeIBGE::SetNomeCidade);
    p.String("CodCidadeIbge", &TCidadeIBGE::GetCodCidadeIbge, &TCidadeIBGE::SetCodCidadeIbge);
    p.String("Uf", &TCidadeIBGE::GetUf, &TCidadeIBGE::SetUf);
}

ICidadeIBGEPtr TCidadeIBGEDao::GetPorId(int CidadeId) {
    return TBaseDao::Primeiro<ICidadeIBGE>(kSelectCidade + " and cidade_id = :cid", Parametro(CidadeId),
                                           Mapear);
}

ICidadeIBGEPtr TCidadeIBGEDao::GetPorCodigoIbge(const std::string& CodCidadeIbge) {
    return TBaseDao::Primeiro<ICidadeIBGE>(kSelectCidade + " and cod_cidade_ibge = :cci",
                                           Parametro(CodCidadeIbge), Mapear);
}

std::string RemoverAcentos(const std::string& Texto, bool Utf8) {
    // Code points U+00C0..U+00FF (Latin-1 bytes 0xC0..0xFF); '\0' keeps the character.
    static const char kTroca[] = "AAAAA\0\0CEEEEIIII\0NOOOOO\0\0UUUU\0\0\0"
                                 "aaaaa\0\0ceeeeiiii\0nooooo\0\0uuuu\0\0\0";
    std::string saida;
    saida.reserve(Texto.size());
    for (size_t i = 0; i < Texto.size(); ++i) {
        const auto b = static_cast<unsigned char>(Texto[i]);
        if (!Utf8) {
            // Latin-1 byte 0xC0+k looks up index k. Bytes below 0xC0, and letters whose entry is
            // '\0', are copied unchanged.
            saida += b >= 0xC0 && kTroca[b - 0xC0] != '\0' ? kTroca[b - 0xC0] : Texto[i];
            continue;
        }
        // In UTF-8 these code points are 0xC3 followed by 0x80..0xBF.
        const auto segundo = i + 1 < Texto.size() ? static_cast<unsigned char>(Texto[i + 1]) : 0;
        // U+00C0+k is Latin-1 0xC0+k and UTF-8 C3 followed by 0x80+k, so both branches share one
        // index; U+00C9 gives index 9 either way. The pair becomes one byte, hence the ++i. A pair
        // whose entry is '\0' is copied byte by byte.
        if (b == 0xC3 && segundo >= 0x80 && segundo <= 0xBF && kTroca[segundo - 0x80] != '\0') {
            saida += kTroca[segundo - 0x80];
            ++i;
        } else {
            saida += Texto[i];
        }
    }
    return saida;
}

ICidadeIBGEPtr BuscarCidadePorNome(int CodigoUf, const std::string& NomeCidade) {
    // The name came through the connection, so it is in the connection's character set.
    const std::string nome = RemoverAcentos(NomeCidade, dmGerente().DBLocal().IsUtf8());
    std::string codigo = CodigoMunicipio("nome_mun", CodigoUf, nome);
    if (codigo.empty())
        codigo = CodigoMunicipio("nome_distr", CodigoUf, nome);
    // A municipality code with no live cidade row still gives none.
    return codigo.empty() ? nullptr : TCidadeIBGEDao::GetPorCodigoIbge(codigo);
}

} // namespace trondel
