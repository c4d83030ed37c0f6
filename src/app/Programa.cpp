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
#include "fiscal/RegistroFiscal.h"
#include "sefaz/RegistroSefaz.h"
#include "settings/ConnectionInfo.h"
#include "settings/ProgramDir.h"

namespace trondel {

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
