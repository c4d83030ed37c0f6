#pragma once

#include <exception>

#include "framework/UserInteraction.h"

namespace trondel {

// The window's answer to the lower floors: boxes through TCaixasMensagem, waits that keep the
// screen painting while no user input is taken.
class TInteracaoQt : public IUserInteraction {
public:
    void ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) override;
    bool AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                  bool yesIsDefault) override;
    void Wait(int ms) override;
    void ProcessEvents() override;
    void ReleaseInput() override;
};

// The application's general error box: an error no handler acts on, shown with its own message.
void ErroGeral(const std::exception& erro);

} // namespace trondel
