/*
 * Makes Brazilian Portuguese the default locale and installs Qt's own pt_BR translation from Qt's
 * translations folder. When loading fails it answers the expected file's path; on success it
 * answers an empty string.
 */
#include "configurador/Traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace configurador {

QString InstalaTraducoes(QCoreApplication& app) {
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  QLocale::setDefault(brasil);
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* traducao = new QTranslator(&app);
  // The translator is parented to the application, which then owns it, so only a failed one is
  // deleted here.
  if (!traducao->load(brasil, "qtbase", "_", pasta)) {
    delete traducao;
    return pasta + "/qtbase_pt_BR.qm";
  }
  app.installTranslator(traducao);
  return {};
}

}  // namespace configurador
