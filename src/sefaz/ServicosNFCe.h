#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/FilialNFCe.h"
#include "framework/BaseIntf.h"

namespace trondel {

// The NFC-e operations of the installation's branch, through one long-lived fiscal component.
class IServicosNFCe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{62E68257-16E7-4CA2-80C1-4D0DE0B214DA}"};
    // The export's query: the cancellation event of the key, in the given environment. Component
    // errors propagate; a reply without a cancellation event gives false with XmlEvento empty.
    virtual bool ConsultarCancelamentoNFCe(uint8_t Ambiente, const std::string& Chave, std::string& Protocolo,
                                           std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                           std::string& Retorno) = 0;
};
using IServicosNFCePtr = std::shared_ptr<IServicosNFCe>;

class IServicosEmissaoDigital : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{27646A72-6A33-4F7A-BC3D-A3C8835CF05C}"};
    // Made on the first call; the same object afterwards.
    virtual IServicosNFCePtr GetServicosNFCe() = 0;
};
using IServicosEmissaoDigitalPtr = std::shared_ptr<IServicosEmissaoDigital>;

class TServicosEmissaoDigitalFactory {
public:
    // Raises when the configuration is none, its branch is missing or the branch's state has no
    // web-service row; a missing certificate row is accepted.
    static IServicosEmissaoDigitalPtr CriarServicos(const IFilialNFCePtr& FilialNFCe);
};

} // namespace trondel
