#pragma once

#include <string>

#include "framework/DateTime.h"

namespace trondel {

// Which branch the connected database server belongs to (its identificacao_servidor row).
// One per process; made and loaded on the first request. When that first load fails the error
// reaches that caller only: later requests get the same, unloaded object (FilialId 0).
class TIdentificacaoServidor {
public:
    static TIdentificacaoServidor& Instancia();
    // Forgets the instance so the next Instancia loads again (tests only).
    static void Reset();

    int FilialId() const { return FFilialId; }
    const std::string& CnpjServidor() const { return FCnpjServidor; }
    const std::string& TipoServidor() const { return FTipoServidor; }
    TDateTime DataIdentificacao() const { return FDataIdentificacao; }
    const std::string& HashIdentificacao() const { return FHashIdentificacao; }

private:
    TIdentificacaoServidor() = default;
    void Carregar();

    int FFilialId = 0;
    std::string FCnpjServidor, FTipoServidor;
    TDateTime FDataIdentificacao;
    std::string FHashIdentificacao;
};

} // namespace trondel
