/*
 * Keeps one process-wide IUserInteraction in a shared_ptr guarded by a mutex. SetUserInteraction
 * replaces it, and UserInteraction returns it, or a SilentUser when none is installed. The message
 * helpers fetch it on each call and pass their fixed titles and icons.
 */
#include "framework/UserInteraction.h"

#include <mutex>

namespace trondel {

namespace {

// Nobody installed a front end: show nothing, answer No, never wait.
class SilentUser : public IUserInteraction {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    bool AskYesNo(const std::string&, const std::string&, MessageIcon, bool) override { return false; }
    void Wait(int) override {}
};

std::mutex& Guard() {
    static std::mutex m;
    return m;
}

std::shared_ptr<IUserInteraction>& Installed() {
    static std::shared_ptr<IUserInteraction> ui;
    return ui;
}

} // namespace

IUserInteraction& UserInteraction() {
    // A function-local static is built once on first use, so the silent fallback exists before
    // anything is installed.
    static SilentUser silent;
    std::lock_guard lock(Guard());
    auto& ui = Installed();
    // The lock covers only the reading of the pointer; calls made through the returned reference
    // run outside it.
    return ui ? *ui : static_cast<IUserInteraction&>(silent);
}

void SetUserInteraction(std::shared_ptr<IUserInteraction> ui) {
    std::lock_guard lock(Guard());
    Installed() = std::move(ui);
}

void MensagemErro(const std::string& text) {
    UserInteraction().ShowMessage("Erro", text, MessageIcon::Error);
}

void MensagemInformacao(const std::string& text) {
    UserInteraction().ShowMessage("Informação", text, MessageIcon::Information);
}

void MensagemAlerta(const std::string& text) {
    UserInteraction().ShowMessage("Alerta", text, MessageIcon::Warning);
}

void ExibeErro(const std::string& text) {
    IUserInteraction& ui = UserInteraction();
    // Input is re-enabled first so the user can answer the box even if long work had blocked
    // input.
    ui.ReleaseInput();
    ui.ShowMessage("Erro...", text, MessageIcon::Error);
}

bool Confirma(const std::string& text, bool yesIsDefault, const std::string& title) {
    IUserInteraction& ui = UserInteraction();
    ui.ReleaseInput();
    return ui.AskYesNo(title, text, MessageIcon::Question, yesIsDefault);
}

} // namespace trondel
