/*
 * Keeps the two add-on database modules and the program's arguments in function-local statics, and
 * starts and stops the modules. IniciarModulo creates a module on first use and retries
 * ConectarModulo. It asks through Confirma after each failure, unless ModoExecucao is 1.
 * NomePrograma decides whether the promotions module is used at all. DestruirModulos disconnects
 * before freeing, so the next start builds new objects.
 */
#include "db/ModulosAdicionais.h"

#include <filesystem>
#include <memory>

#include "framework/TextHelpers.h"
#include "framework/UserInteraction.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"

namespace trondel {

namespace {

std::unique_ptr<TVolmeraDb>& Volmera() {
    static std::unique_ptr<TVolmeraDb> module;
    return module;
}

std::unique_ptr<TPromoDb>& Promo() {
    static std::unique_ptr<TPromoDb> module;
    return module;
}

std::vector<std::string>& Argumentos() {
    static std::vector<std::string> args;
    return args;
}

// The sibling program of the suite that carries this code but has no promotions module.
bool ProgramaIrmao() {
    // Compares against NomePrograma's lowercased stem, so case and extension of the executable do
    // not matter.
    return NomePrograma() == "pelvaro";
}

template <class Module> void IniciarModulo(std::unique_ptr<Module>& module) {
    for (;;) {
        // Created only when null, so retries reuse the same object and a module left unconnected
        // earlier is reused too.
        if (!module)
            module = std::make_unique<Module>();
        try {
            ConectarModulo(*module);
            return;
        } catch (const std::exception& e) {
            // Mode 1 gives up silently after one failure, leaving the module created but
            // unconnected.
            if (ModoExecucao() == 1)
                return;
            std::string text = std::string("Não foi possível conectar no banco de dados local. Erro: ") +
                               e.what() + ".\r\rDeseja tentar novamente?";
            if (!Confirma(text, true, "Confirmação..."))
                return;
        }
    }
}

} // namespace

TVolmeraDb* VolmeraDb() {
    return Volmera().get();
}

TPromoDb* PromoDb() {
    return Promo().get();
}

void DefineArgumentos(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    DefineArgumentos(args);
}

void DefineArgumentos(const std::vector<std::string>& args) {
    Argumentos() = args;
}

int ModoExecucao() {
    const auto& args = Argumentos();
    if (args.size() < 3)
        return 0;
    // Index 2 is the second argument after the program; for example, "5" or "x" both give 0.
    int mode = StrToIntDef(args[2], 0);
    return mode >= 0 && mode <= 2 ? mode : 0;
}

std::string NomePrograma() {
    // Falls back to the executable's own path when there are no arguments or argv[0] is empty.
    const bool temArgumento = !Argumentos().empty() && !Argumentos()[0].empty();
    const std::filesystem::path path =
        Caminho(temArgumento ? NormalizaCaminho(Argumentos()[0]) : ArquivoExecutavel());
    return LowerCase(TextoCaminho(path.stem()));
}

bool ConectarModulo(TdmGerente& module) {
    return module.ConectarSemPerguntar();
}

void IniciarModuloVolmera() {
    IniciarModulo(Volmera());
}

void IniciarModuloPromo() {
    if (ProgramaIrmao())
        return;
    IniciarModulo(Promo());
}

void EncerrarModulo(TdmGerente* module) {
    if (!module)
        return;
    try {
        module->Desconectar();
    } catch (...) {
        // closing at the end: nothing left to tell anyone
    }
}

void IniciarModulos() {
    IniciarModuloVolmera();
    IniciarModuloPromo();
}

void EncerrarModulos() {
    EncerrarModulo(VolmeraDb());
    // Mirrors IniciarModuloPromo, which never creates the module under the sibling program.
    if (!ProgramaIrmao())
        EncerrarModulo(PromoDb());
}

void DestruirModulos() {
    EncerrarModulos();
    Volmera().reset();
    Promo().reset();
}

} // namespace trondel
