#include "app/Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace trondel {

bool IniciaIdioma() {
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Only display follows this: numbers for SQL and files never go through QLocale.
    QLocale::setDefault(brasil);
    auto* traducao = new QTranslator(QCoreApplication::instance());
    if (!traducao->load(brasil, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traducao;
        return false;
    }
    QCoreApplication::installTranslator(traducao);
    return true;
}

} // namespace trondel
