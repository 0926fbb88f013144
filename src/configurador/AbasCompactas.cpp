#include "configurador/AbasCompactas.h"

#include <QProxyStyle>
#include <QTabBar>
#include <algorithm>

namespace {

// The tabs' horizontal margin (which both the tab's width and its drawing take from the
// style): the style's own when every visible title fits with it, else what is left.
class MargemAbas : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metrica, const QStyleOption* opcao,
                  const QWidget* widget) const override {
    const int padrao = QProxyStyle::pixelMetric(metrica, opcao, widget);
    const auto* barra = qobject_cast<const QTabBar*>(widget);
    if (metrica != PM_TabBarTabHSpace || !barra) return padrao;
    constexpr int kMinima = 8, kFolga = 6;
    int titulos = 0, visiveis = 0;
    for (int i = 0; i < barra->count(); ++i)
      if (barra->isTabVisible(i)) {
        titulos += barra->fontMetrics().horizontalAdvance(barra->tabText(i));
        ++visiveis;
      }
    const QWidget* paginas = barra->parentWidget();
    const int largura = (paginas ? paginas->width() : barra->width()) - kFolga;
    if (visiveis == 0) return padrao;
    return std::clamp((largura - titulos) / visiveis, kMinima, padrao);
  }
};

}  // namespace

AbasCompactas::AbasCompactas(QWidget* parent) : QTabWidget(parent) {
  auto* estilo = new MargemAbas;
  estilo->setParent(tabBar());
  tabBar()->setStyle(estilo);
}
