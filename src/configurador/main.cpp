// jovsetup: the configurator of the jovsync service.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "configurador/TfmConfiguraEC.h"
#include "configurador/Traducoes.h"
#include "rtl/BlockedSignals.h"
#include "rtl/Files.h"
#include "rtl/SignalThread.h"

int main(int argc, char** argv) {
  // SIGTERM and SIGINT end the window's event loop between two events, also once fbclient
  // (which installs handlers of its own) has opened the ERP; a window still up 3 s later
  // (a dialog shown before the main loop) ends the process, which writes files only by
  // renaming a complete copy over them.
  rtl::BlockedSignals sinais({SIGTERM, SIGINT});
  std::atomic<bool> fim{false};
  QApplication app(argc, argv);
  rtl::SignalThread parada(sinais, [&app, &fim](int sig) {
    QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    for (int i = 0; i < 60 && !fim; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fim) _exit(128 + sig);
    return true;
  });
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
  const int status = app.exec();
  fim = true;
  return status;
}
