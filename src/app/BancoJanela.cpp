#include "app/BancoJanela.h"

#include "db/DmGerente.h"
#include "settings/ConnectionInfo.h"

namespace trondel {

SqlConnection& ConectaBancoDeDados() {
    // Reading the settings first puts a broken connection.conf into the start-up box.
    TConnectionInfo::Instance();
    TdmGerente& dm = CriarDmGerente();
    // Its answer is not looked at: a connection still closed fails right below.
    dm.Conectar();
    return dm.BancodeDados();
}

} // namespace trondel
