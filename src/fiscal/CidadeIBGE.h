#pragma once

#include <string>

#include "fiscal/FilialIntf.h"
#include "framework/BaseClass.h"

namespace trondel {

class TCidadeIBGE : public TEntity<TCidadeIBGE, TBaseClass, ICidadeIBGE> {
public:
    static constexpr const char* ClassName = "TCidadeIBGE";
    static void DefineProperties(TPropertyBuilder<TCidadeIBGE>& p);

    int GetCidadeId() const override { return FCidadeId; }
    void SetCidadeId(int Value) override { FCidadeId = Value; }
    std::string GetNomeCidade() const override { return FNomeCidade; }
    void SetNomeCidade(const std::string& Value) override { FNomeCidade = Value; }
    std::string GetCodCidadeIbge() const override { return FCodCidadeIbge; }
    void SetCodCidadeIbge(const std::string& Value) override { FCodCidadeIbge = Value; }
    std::string GetUf() const override { return FUf; }
    void SetUf(const std::string& Value) override { FUf = Value; }

private:
    int FCidadeId = 0;
    std::string FNomeCidade;
    std::string FCodCidadeIbge;
    std::string FUf;
};

class TCidadeIBGEDao {
public:
    // None when no live row has the id or the code.
    static ICidadeIBGEPtr GetPorId(int CidadeId);
    static ICidadeIBGEPtr GetPorCodigoIbge(const std::string& CodCidadeIbge);
};

// The city of an IBGE state code by name (municipality first, then district), accents ignored;
// none when the IBGE table has neither.
ICidadeIBGEPtr BuscarCidadePorNome(int CodigoUf, const std::string& NomeCidade);

// Text with the accented letters of Portuguese names replaced by their plain letter: Latin-1 text,
// or UTF-8 when Utf8 (the back office's text as a UTF-8 connection delivers it).
std::string RemoverAcentos(const std::string& Texto, bool Utf8 = false);

} // namespace trondel
