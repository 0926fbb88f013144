// jovsetup: the configurator of the jovsync service.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include "configurador/TfmConfiguraEC.h"
#include "configurador/Traducoes.h"
#include "rtl/Files.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("jovsetup");
  const QString semTraducao = configurador::InstalaTraducoes(app);
  if (!semTraducao.isEmpty())
    fprintf(stderr,
            "jovsetup: %s not found (package qt6-translations-l10n): Qt's dialogs stay in "
            "English\n",
            qPrintable(semTraducao));
  QCommandLineParser opcoes;
  opcoes.setApplicationDescription(
      "Configurador E-Commerce: edits jovsync's settings file JovECommerce.INI.");
  opcoes.addHelpOption();
  QCommandLineOption home(
      "home",
      "Use DIR as the program's folder (JovECommerce.INI, Log/), and the folder above it "
      "for Jov.INI, as jovsync --home does.",
      "DIR");
  opcoes.addOption(home);
  opcoes.process(app);
  if (opcoes.isSet(home)) {
    QFileInfo pasta(opcoes.value(home));
    if (!pasta.isDir()) {
      fprintf(stderr, "jovsetup: --home %s is not a folder\n", qPrintable(opcoes.value(home)));
      return 2;
    }
    rtl::SetProgramFolder(pasta.absoluteFilePath().toStdString());
  }
  TfmConfiguraEC janela;
  janela.show();
  janela.FormCreate();
  return app.exec();
}
