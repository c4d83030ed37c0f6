#pragma once

#include <memory>

namespace trondel {

class INotaFiscalEx;
using INotaFiscalExPtr = std::shared_ptr<INotaFiscalEx>;

// Records of the back office that follow a document once its cancellation is stored.
class TPosCancelamento {
public:
    // Rewrites the document-storage add-on's row, when it has one, as a cancelled document.
    static void RegistrarVolmeraCancelamento(const INotaFiscalExPtr& NotaFiscal);
    // Marks the fiscal-audit copy cancelled, signs it again and refreshes its mirror.
    static void AtualizarPafNotaFiscal(const INotaFiscalExPtr& NotaFiscal);
};

} // namespace trondel
