// The grid's pop-up menu.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"

namespace desktop {

// Builds a new menu on every call, freed on close. Filtrar also appears when a filter has left no
// rows, so that filter can still be changed. Clearing the sort, the color scale and Importar are
// offered only for ClientDataSet.
QMenu* TJovDBGrid::MontaMenu(int indice) {
  data::DataSet* ds = DataSet();
  const bool memoria = dynamic_cast<data::ClientDataSet*>(ds) != nullptr;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (FFilterDialog && ds && ds->Active() && (!ds->IsEmpty() || !ds->Filter().empty()))
    menu->addAction(tr("Filtrar"), this, &TJovDBGrid::AbreFiltro);
  if (FOrdenacao && memoria) {
    QAction* limpar = menu->addAction(tr("Limpar ordenação"), this, &TJovDBGrid::LimparOrdenacao);
    limpar->setEnabled(ds->Active() && !ds->IndexFieldNames().empty());
  }
  if (memoria) menu->addAction(tr("Escala de cor"), this, [this] { EscalaCor(iColumnIndex); });

  // Set after the color-scale lambda is created, but the lambda reads iColumnIndex only when it
  // runs, so it sees the clicked column. A value of -1 disables "Ocultar coluna".
  iColumnIndex = indice;
  QAction* ocultar =
      menu->addAction(tr("Ocultar coluna"), this, [this] { OcultarColuna(iColumnIndex); });
  ocultar->setEnabled(indice >= 0);

  QMenu* exibir = menu->addMenu(tr("Exibir coluna"));
  int ocultas = 0;
  // Hidden columns are listed in visual order with their captions; "Todas" appears only when two
  // or more are hidden.
  for (int v = 0; v < horizontalHeader()->count(); ++v) {
    int i = horizontalHeader()->logicalIndex(v);
    if (!isColumnHidden(i)) continue;
    ++ocultas;
    exibir->addAction(Titulo(i), this, [this, i] { ExibirColuna(i); });
  }
  if (ocultas >= 2) {
    exibir->addSeparator();
    exibir->addAction(tr("Todas"), this, &TJovDBGrid::ExibirTodas);
  }
  exibir->setEnabled(ocultas > 0);

  if (FExporta) {
    menu->addSeparator();
    QMenu* imprimir = menu->addMenu(tr("Imprimir"));
    imprimir->addAction(tr("Retrato"), this, &TJovDBGrid::ExpPDFRetrato);
    imprimir->addAction(tr("Paisagem"), this, &TJovDBGrid::ExpPDFPaisagem);
    QMenu* exportar = menu->addMenu(tr("Exportar para"));
    exportar->addAction(tr("Word"), this, &TJovDBGrid::ExpDOC);
    exportar->addAction(tr("Excel"), this, &TJovDBGrid::ExpXLS);
    exportar->addAction(tr("Texto"), this, &TJovDBGrid::ExpTXT);
    exportar->addAction(tr("XML"), this, &TJovDBGrid::ExpXML);
    exportar->addAction(tr("HTML"), this, &TJovDBGrid::ExpHTML);
    if (memoria) menu->addAction(tr("Importar"), this, &TJovDBGrid::ImportarTXT);
  }
  return menu;
}

void TJovDBGrid::contextMenuEvent(QContextMenuEvent* event) {
  // columnAt expects viewport x, while the event position is in grid coordinates, hence the
  // mapping.
  int indice = columnAt(viewport()->mapFrom(this, event->pos()).x());
  MontaMenu(indice)->popup(event->globalPos());
}

}  // namespace desktop
