#include "app/Programa.h"

#include <QApplication>
#include <QTimer>

#include <memory>

#include "app/Dialogos.h"
#include "app/FTrondel.h"
#include "app/Idioma.h"
#include "app/InteracaoQt.h"
#include "db/DmGerente.h"
#include "db/ModulosAdicionais.h"
#include "export/PesquisaDocumentos.h"
#include "fiscal/RegistroFiscal.h"
#include "sefaz/RegistroSefaz.h"
#include "settings/ConnectionInfo.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

// "--nome VALOR" or "--nome=VALOR" at argv[i]; a trailing "--nome" gives an empty value, which the
// check then names.
bool Opcao(const char* nome, int argc, char** argv, int& i, std::optional<std::string>& valor) {
    const std::string arg = argv[i];
    const std::string longo = std::string("--") + nome;
    if (arg == longo) {
        valor = i + 1 < argc ? std::string(argv[++i]) : std::string();
        return true;
    }
    if (arg.rfind(longo + "=", 0) == 0) {
        valor = arg.substr(longo.size() + 1);
        return true;
    }
    return false;
}

} // namespace

TArgumentos LeArgumentos(int argc, char** argv) {
    TArgumentos a;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--dir" && i + 1 < argc)
            a.pasta = argv[++i];
        else if (i > 0 && arg.rfind("--dir=", 0) == 0)
            a.pasta = arg.substr(6);
        else if (i == 0 || !(Opcao("filial", argc, argv, i, a.filial) || Opcao("de", argc, argv, i, a.de) ||
                             Opcao("ate", argc, argv, i, a.ate)))
            a.resto.push_back(arg);
    }
    return a;
}

TLeituraSelecao LeSelecaoInicial(const TArgumentos& args) {
    TLeituraSelecao r;
    auto avisa = [&r](const std::string& texto) { r.aviso += (r.aviso.empty() ? "" : "\r\n") + texto; };
    if (args.filial) {
        if (const auto id = FilialArgumento(*args.filial))
            r.selecao.filialId = *id;
        else
            avisa("Filial inválida: " + *args.filial);
    }
    auto data = [&avisa](const std::optional<std::string>& valor, std::string& destino) {
        if (!valor)
            return;
        if (const auto lida = DataArgumento(*valor))
            destino = *lida;
        else
            avisa("Data inválida: " + *valor + " (use AAAA-MM-DD ou DD/MM/AAAA)");
    };
    data(args.de, r.selecao.dataInicio);
    data(args.ate, r.selecao.dataFim);
    if (!r.aviso.empty())
        r.selecao = {};
    return r;
}

bool PreparaInicio() {
    // Settings that are missing or do not log in cannot be mended by retrying: the connection dialog
    // opens, saying why, until it saves a login that works or is cancelled.
    for (;;) {
        std::string motivo;
        try {
            SqlConnection teste(TConnectionInfo::Instance().ParamsModuloDados());
            break;
        } catch (const std::exception& e) {
            motivo = std::string("Erro ao conectar ao banco de dados.\r\n") + e.what();
        }
        TConnectionInfo::Reset();
        if (!ConfiguraConexao().Abrir(nullptr, motivo))
            return false;
    }
    IniciarModulos();
    CriarDmGerente();
    return true;
}

int ExecutaPrograma(int argc, char** argv) {
    RegistrarEntidadesFiscais();
    RegistrarEntidadesSefaz();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Trondel");
    IniciaIdioma();
    // Boxes and questions from every floor, also during the module start, are the window's.
    SetUserInteraction(std::make_shared<TInteracaoQt>());

    const TArgumentos args = LeArgumentos(argc, argv);
    if (!args.pasta.empty())
        SetProgramDir(args.pasta);
    // The execution mode is the second argument once the options are taken out.
    DefineArgumentos(args.resto);
    const TLeituraSelecao leitura = LeSelecaoInicial(args);
    if (!leitura.aviso.empty())
        MensagemAlerta(leitura.aviso);

    int resultado = 1;
    if (PreparaInicio()) {
        TFTrondel janela;
        if (janela.FormCreate()) {
            janela.show();
            // After the first paint, so the window is there while the search runs.
            if (leitura.selecao.Alguma())
                QTimer::singleShot(0, &janela,
                                   [&janela, &leitura] { janela.PesquisaInicial(leitura.selecao); });
            resultado = app.exec();
        }
    }
    DestruirDmGerente();
    DestruirModulos();
    TConnectionInfo::Reset();
    SetUserInteraction(nullptr);
    return resultado;
}

} // namespace trondel
