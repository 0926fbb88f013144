#pragma once
// The data grid: a table view over a dataset with alternating row colours, a highlight of
// the row under the mouse, sorting by title clicks (Ctrl adds keys), check-box columns
// with a check-all box in the title, date and memo editors, a colour scale per column,
// hiding and showing columns from its pop-up menu (stored per form, user and grid in the
// ERP), the filter dialog, and the exports, prints and text import.
#include <QColor>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jovlib/data/DataSet.h"
#include "jovlib/desktop/DataSetModel.h"
#include "jovlib/desktop/JovDBGridExportacao.h"
#include "jovlib/desktop/JovDateEdit.h"

class QMenu;

namespace db {
class TJovDatabase;
}

namespace desktop {

class TJovDBFilterDialog;
class TJovTable;
class JovDBGridDelegate;
class JovDBGridHeader;

// The grid's settings of one column (one per field of the dataset).
struct TJovColumn {
  bool CheckBox = false;
  bool MemoEditor = false;
  bool CheckAll = true;
  std::string ValueChecked;
  std::string ValueUnChecked;
  bool FCheckTodos = false;  // state of the title's check-all box
  bool FEscalaCor = false;   // colour scale on (pop-up menu)
  bool ReadOnly = false;
  int LarguraOculta = 0;  // the width the column had when it was hidden
};

// The in-grid date editor.
class TJovEdtDate : public TJovDateEdit {
  Q_OBJECT
 public:
  using TJovDateEdit::TJovDateEdit;
};

// The sort of a dataset as two ";"-terminated lists: fields, and the descending ones.
struct IndiceOrdenacao {
  std::string Campos;
  std::string Descendentes;
};

// The sort after a title click on `campo` (with Ctrl: a further key).
IndiceOrdenacao p_OrdenaIndice(IndiceOrdenacao atual, const std::string& campo, bool ctrl);
// Position (from 0) of a field in a ";"-terminated list, -1 when absent.
int PosicaoNaLista(const std::string& lista, const std::string& campo);

class TJovDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TJovDBGrid(QWidget* parent = nullptr);
  ~TJovDBGrid() override;

  // The dataset shown (not owned). Columns are the dataset's fields.
  data::DataSet* DataSet() const { return model_->DataSet(); }
  void SetDataSet(data::DataSet* dataSet);
  DataSetModel* Modelo() const { return model_; }
  // Takes the dataset's rows again after changes made outside the grid.
  void Atualiza();

  bool Filtrar() const { return FFilterDialog; }
  void SetFiltrar(bool on) { FFilterDialog = on; }
  db::TJovDatabase* BaseDados() const { return vBase; }
  void SetBaseDados(db::TJovDatabase* base) { vBase = base; }
  TJovTable* Empresa() const { return vEmpresa; }
  void SetEmpresa(TJovTable* empresa) { vEmpresa = empresa; }
  bool Zebrado() const { return FZebrado; }
  void SetZebrado(bool on);
  QColor Zeb_Cor1() const { return FZeb_Cor1; }
  QColor Zeb_Cor2() const { return FZeb_Cor2; }
  void SetZeb_Cor1(const QColor& c);
  void SetZeb_Cor2(const QColor& c);
  bool Exporta() const { return FExporta; }
  void SetExporta(bool on) { FExporta = on; }
  bool Ordenacao() const { return FOrdenacao; }
  void SetOrdenacao(bool on);
  bool DestacarLinha() const { return FDestacarLinha; }
  void SetDestacarLinha(bool on);
  QColor DestL_Cor() const { return FDestL_Cor; }
  void SetDestL_Cor(const QColor& c);
  bool TituloAutomatico() const { return FTituloAutomatico; }
  void SetTituloAutomatico(bool on);
  // Read-only grids offer no editing and no check-box clicks.
  bool ReadOnly() const { return model_->ReadOnly(); }
  void SetReadOnly(bool on);

  // The settings of a column by field index.
  TJovColumn& Coluna(int indice);
  const TJovColumn& Coluna(int indice) const;
  // Field index of a field name (ignoring case), -1 when none.
  int GetColumn(const std::string& aFieldName) const;
  QString Titulo(int indice) const;
  void SetTitulo(int indice, const QString& titulo);
  std::vector<ColunaGrade> Colunas() const;

  // A title caption made from a field name (ID_ECOM gives "Id Ecom").
  static QString AjustaTitulo(const QString& pTitulo);

  // Sorting by a column's title; `ctrl` adds it as a further key.
  void p_Ordena(int indice, bool ctrl);
  void LimparOrdenacao();
  bool PodeOrdenar() const;
  // Colour scale of a column on or off.
  void EscalaCor(int indice);
  // Check-box columns.
  void AlternaCheck(int row, int indice);
  void CheckAll(int indice);

  // Hiding, showing and the remembered column of the last right-click.
  void OcultarColuna(int indice);
  void ExibirColuna(int indice);
  void ExibirTodas();
  int iColumnIndex = -1;

  // The pop-up menu for a column (field index, -1 outside the columns).
  QMenu* MontaMenu(int indice);

  TJovDBFilterDialog* FilterDialog() const { return JovFilterDialog; }
  void AbreFiltro();

  // Stores the visible columns for the owner form, the ERP user and this grid.
  void GravaOpcoesColunas();
  // Replaces every "{NAME}" by the table's physical name from ARQLOCAL; a name without
  // rows there takes the replacement of the name before it.
  std::string TraduzTabelas(const std::string& texto);
  // The ERP user (the desktop settings' "Venda/Parametros/Usuario").
  static std::string UsuarioERP();

  // Exports, print and import; failures are shown to the user.
  void ExpHTML();
  void ExpTXT();
  void ExpXLS();
  void ExpDOC();
  void ExpXML();
  void ImportarTXT();
  void ExpPDFRetrato() { ExpPDF(false); }
  void ExpPDFPaisagem() { ExpPDF(true); }
  // The PDF of the grid; printed only when `imprimir`.
  void ExpPDF(bool pbPaisagem, bool imprimir = true);

  // How the file of an export or import is chosen (tests replace it): answers the name,
  // or empty when cancelled.
  using EscolhaArquivo =
      std::function<QString(QWidget* pai, bool salvar, const QString& extensaoPadrao)>;
  void SetEscolhaArquivo(EscolhaArquivo escolha) { escolhaArquivo_ = std::move(escolha); }

  // Called for every cell before it is drawn (model row, field index); may set the text
  // colour.
  std::function<void(int linha, int coluna, QColor& fonte)> OnCorFonte;

  // The record under the mouse (model row), -1 when none.
  int LinhaSobMouse() const { return fMouseOverRow; }
  // The colour scale's brush for a cell, invalid when the column has none.
  QColor CorEscala(int row, int indice, QColor* fonte) const;

 signals:
  void BeforeCheckAllClick();
  void AfterCheckAllClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // Draws the sort mark over the top-left corner button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TituloClicado(int indice);
  void CelulaClicada(const QModelIndex& index);
  void AplicaTitulos();
  void PreparaColunas();
  void RecalculaEscala(int indice);
  void IrParaRegistro(int recNo);
  QString EscolheArquivo(bool salvar, const QString& extensaoPadrao);
  // Remembers the record, runs the export over the records, returns to the record.
  bool Exportacao(const std::function<void()>& trabalho, const QString& erro);
  friend class JovDBGridHeader;
  friend class JovDBGridDelegate;

  DataSetModel* model_;
  JovDBGridDelegate* delegate_;
  JovDBGridHeader* header_;
  QWidget* canto_ = nullptr;  // the corner button left of the titles
  TJovDBFilterDialog* JovFilterDialog;
  std::vector<TJovColumn> colunas_;
  // Colour scale: for each column with the scale on, its values' rank in ascending order.
  std::map<int, std::pair<std::map<std::string, int>, int>> escalas_;

  bool FFilterDialog = false;
  TJovTable* vEmpresa = nullptr;
  db::TJovDatabase* vBase = nullptr;
  bool FZebrado = false;
  QColor FZeb_Cor1 = Qt::black;
  QColor FZeb_Cor2 = Qt::black;
  bool FExporta = true;
  bool FOrdenacao = false;
  bool FDestacarLinha = false;
  QColor FDestL_Cor = Qt::black;
  bool FTituloAutomatico = false;
  int fMouseOverRow = -1;
  bool bMoveuColuna = false;
  bool movendoPorCodigo_ = false;
  EscolhaArquivo escolhaArquivo_;
};

}  // namespace desktop
