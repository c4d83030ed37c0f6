#include "app/Programa.h"

#include <QApplication>

#include <memory>

#include "app/FTrondel.h"
#include "app/InteracaoQt.h"
#include "db/DmGerente.h"
#include "db/ModulosAdicionais.h"
#include "settings/ConnectionInfo.h"
#include "settings/ProgramDir.h"

namespace trondel {

TArgumentos LeArgumentos(int argc, char** argv) {
    TArgumentos a;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--dir" && i + 1 < argc)
            a.pasta = argv[++i];
        else if (i > 0 && arg.rfind("--dir=", 0) == 0)
            a.pasta = arg.substr(6);
        else
            a.resto.push_back(arg);
    }
    return a;
}

int ExecutaPrograma(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Trondel");
    // Boxes and questions from every floor, also during the module start, are the window's.
    SetUserInteraction(std::make_shared<TInteracaoQt>());

    const TArgumentos args = LeArgumentos(argc, argv);
    if (!args.pasta.empty())
        SetProgramDir(args.pasta);
    // The execution mode is the second argument once --dir is taken out.
    DefineArgumentos(args.resto);

    IniciarModulos();
    CriarDmGerente();
    int resultado = 1;
    {
        TFTrondel janela;
        if (janela.FormCreate()) {
            janela.show();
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
