#pragma once
// Qt's own texts (Yes/No, Save As, File name, Cancel, calendar names) in Brazilian
// Portuguese, as every other text of the configurator.
#include <QString>

class QCoreApplication;

namespace configurador {

// Loads Qt's pt_BR translations (Debian's qt6-translations-l10n) into the application and
// makes pt_BR the default locale; answers the file that was not found, empty when loaded.
QString InstalaTraducoes(QCoreApplication& app);

}  // namespace configurador
