/*
 * Registers the branch classes and those tied to it with TFactory, each under the name it is built
 * by; RegistrarEntidadesFiscais runs this once.
 */
#include "fiscal/CidadeIBGE.h"
#include "fiscal/Filial.h"
#include "fiscal/FilialCert.h"
#include "fiscal/FilialConfigNFe.h"
#include "fiscal/FilialNFCe.h"
#include "fiscal/NFeUtilUFWS.h"
#include "framework/Factory.h"

namespace trondel {

void RegistrarFilial() {
    TFactory::RegisterEntity<TFilial>("Filial");
    TFactory::RegisterEntity<TCidadeIBGE>("CidadeIBGE");
    TFactory::RegisterEntity<TFilialNFCe>("FilialNFCe");
    TFactory::RegisterEntity<TFilialConfigNFe>("FilialConfigNFe");
    TFactory::RegisterEntity<TFilialCert>("FilialCert");
    TFactory::RegisterEntity<TNFeUtilUFWS>("NFeUtilUFWS");
}

} // namespace trondel
