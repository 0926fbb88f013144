#pragma once
// The tab "Importação" of the configurator: loads a payment services' spreadsheet of
// received payments, shows the titles they match and books them (ImportaReceber).
#include <QWidget>
#include <functional>

#include "configurador/ImportaReceber.h"
#include "jovlib/data/ClientDataSet.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TfmConfiguraEC;

namespace desktop {
class TJovDateEdit;
class TJovDBGrid;
class TJovEditGridPesquisa;
}  // namespace desktop

class AbaImportacao : public QWidget {
  Q_OBJECT

 public:
  explicit AbaImportacao(TfmConfiguraEC& janela);

  // Entering the tab: first page, the ERP connection open, the search edits on it.
  void Entra();
  // Leaving the tab closes the ERP connection.
  void Sai();

  void SCPastaRecClick();
  void btnValidarClick();
  void btnImportarClick();
  // On the page of the file's titles, "Importar" takes the focus when it can.
  void PageControl2Change();

  // The load shown on the second page; the import books its rows.
  const configurador::CargaRecebimentos& Carga() const { return carga_; }

  QTabWidget* PageControl2;
  QLineEdit* edtArqRecebimentos;
  QPushButton* SCPastaRec;
  desktop::TJovEditGridPesquisa* edtHistorico;
  desktop::TJovEditGridPesquisa* edtConta;
  QGroupBox* rgImpOpcaoRecGrupo;
  QButtonGroup* rgImpOpcaoRec;
  QPushButton* btnValidar;
  QProgressBar* PBRecebimentos;
  desktop::TJovDateEdit* DtContabil;
  desktop::TJovDBGrid* DBGrid2;
  QLineEdit* edtSaldo;
  QLineEdit* EdtValorPago;
  QPushButton* btnImportar;
  QProgressBar* PBRecebimentos1;
  data::ClientDataSet CDSPlanilha;

 private:
  QWidget* MontaRecebimentos();
  QWidget* MontaTitulos();
  void ConfiguraPesquisas();
  void PreencheCDSPlanilha();
  void Protegido(const std::function<void()>& acao);
  void Mensagem(const QString& texto, bool informacao);

  TfmConfiguraEC& janela_;
  configurador::CargaRecebimentos carga_;
  bool ativa_ = false;  // the window shows this tab
};
