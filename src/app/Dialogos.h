#pragma once

#include <QString>

#include <memory>
#include <string>

#include "framework/UserInteraction.h"

class QWidget;

namespace trondel {

// Every message box of the program goes through this one object, so tests can answer them.
class TCaixasMensagem {
public:
    virtual ~TCaixasMensagem() = default;
    virtual void Mensagem(const QString& titulo, const QString& texto, MessageIcon icone);
    // true for Yes.
    virtual bool Pergunta(const QString& titulo, const QString& texto, MessageIcon icone, bool simPadrao);
};

// The save-file dialog, likewise one object.
class TDialogoSalvar {
public:
    virtual ~TDialogoSalvar() = default;
    // The confirmed path, or an empty text when the user cancelled. The title says what is asked.
    virtual QString Escolher(QWidget* pai, const QString& pastaInicial, const QString& nomeArquivo,
                             const QString& filtro, const QString& titulo = QString());
};

// The "Configurar conexão" dialog, likewise.
class TConfiguraConexao {
public:
    virtual ~TConfiguraConexao() = default;
    // true when the user saved a connection that works. motivo (UTF-8) says why it opens, if it does
    // by itself.
    virtual bool Abrir(QWidget* pai, const std::string& motivo);
};

TCaixasMensagem& CaixasMensagem();
void DefineCaixasMensagem(std::shared_ptr<TCaixasMensagem> caixas); // null restores the real boxes
TDialogoSalvar& DialogoSalvar();
void DefineDialogoSalvar(std::shared_ptr<TDialogoSalvar> dialogo); // null restores the real dialog
TConfiguraConexao& ConfiguraConexao();
void DefineConfiguraConexao(std::shared_ptr<TConfiguraConexao> dialogo); // null restores the real one

} // namespace trondel
