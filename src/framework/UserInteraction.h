#pragma once

#include <memory>
#include <optional>
#include <string>

namespace trondel {

enum class MessageIcon { None, Error, Information, Warning, Question };

// What lower floors need from whoever talks to the user. The window answers with dialogs,
// the command line with the terminal, tests with a recorder. Texts are UTF-8.
class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;

    // One text, one OK button.
    virtual void ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) = 0;
    // Yes/No; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                          bool yesIsDefault) = 0;
    // Blocks for ms milliseconds while the screen keeps painting (no user input).
    virtual void Wait(int ms) = 0;
    // Lets pending paint work run during long work.
    virtual void ProcessEvents() {}
    // Re-enables keyboard and mouse input if something blocked it.
    virtual void ReleaseInput() {}
};

// The process-wide instance the front end installs; a silent default answers No and never waits.
IUserInteraction& UserInteraction();
void SetUserInteraction(std::shared_ptr<IUserInteraction> ui);

// The shared boxes.
void MensagemErro(const std::string& text);        // "Erro", error icon
void MensagemInformacao(const std::string& text);  // "Informação", information icon
void MensagemAlerta(const std::string& text);      // "Alerta", warning icon
void ExibeErro(const std::string& text);           // input re-enabled, then "Erro..." box
bool Confirma(const std::string& text, bool yesIsDefault, const std::string& title);

}  // namespace trondel
