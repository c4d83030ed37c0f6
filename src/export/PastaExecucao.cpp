#include "export/PastaExecucao.h"

#include <filesystem>
#include <system_error>

#include "export/LimpezaInterrupcao.h"
#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"

namespace trondel {

namespace fs = std::filesystem;

namespace {

const std::string kPrefixo = "exportacao-";
const std::string kTravaGeral = ".trava";

} // namespace

TPastaExecucao::TPastaExecucao(const std::string& pastaTrabalho) {
    std::string w = pastaTrabalho;
    if (w.empty() || w.back() != '/')
        w += '/';
    std::error_code ec;
    fs::create_directories(trondel::Caminho(w), ec);
    if (ec)
        throw std::system_error(ec, w);

    // Clean-up and creation one run at a time: a folder just made but not yet held must not look
    // abandoned to another run.
    const TArquivo geral = [&] {
        TArquivo a = TArquivo::Abre(w + kTravaGeral, TArquivo::EAbertura::LeituraEscrita, false);
        if (const std::error_code e = a.Trava(true))
            throw std::system_error(e, w + kTravaGeral);
        return a;
    }();

    for (const auto& e : fs::directory_iterator(trondel::Caminho(w), ec)) {
        const std::string nome = TextoCaminho(e.path().filename());
        if (nome == kTravaGeral)
            continue;
        const bool pasta = EhPastaSemLink(w + nome);
        const bool deExecucao = nome.rfind(kPrefixo, 0) == 0 && pasta;
        std::error_code ignora;
        // Anything else was left by versions that shared the folder between runs. A link goes, never
        // what it points at.
        if (!deExecucao || TPastaTravada::Abandonada(w + nome)) {
            if (pasta)
                fs::remove_all(e.path(), ignora);
            else
                fs::remove(e.path(), ignora);
        }
    }

    FPasta = std::make_unique<TPastaTravada>(w + kPrefixo + "XXXXXX");
    FCaminho = FPasta->Caminho() + "/";
    RegistraParaLimpeza(FPasta->Caminho());
}

TPastaExecucao::~TPastaExecucao() {
    FPasta->Remove();
    RetiraDaLimpeza(FPasta->Caminho());
}

} // namespace trondel
