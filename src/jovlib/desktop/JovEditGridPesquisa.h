#pragma once
// A search edit: a text edit with a bound caption label and a drop-down result grid.
// Half a second after the last key release (or at once with the Down arrow) it searches
// an ERP table with a configurable SELECT, every typed word bound as a parameter; picking
// a row puts one column into the edit and keeps every column for the program to read.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "jovlib/db/JovQuery.h"
#include "jovlib/desktop/DataSetModel.h"
#include "rtl/DateTime.h"

namespace desktop {

class TJovBoundLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
};

class TJovDBGridPesquisa : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;
};

// One column of the chosen row.
class TJovEditGridPesquisaField {
 public:
  explicit TJovEditGridPesquisaField(std::string campo) : FCampo(std::move(campo)) {}
  const std::string& Campo() const { return FCampo; }
  const std::string& Valor() const { return FValor; }
  std::string AsString() const { return FValor; }
  void SetAsString(std::string v) { FValor = std::move(v); }
  int AsInteger() const;  // 0 when the value is no integer
  void SetAsInteger(int v);
  double AsFloat() const;  // 0 when the value is no number
  void SetAsFloat(double v);
  rtl::TDateTime AsDate() const;  // raises rtl::EConvertError when the value is no date
  void SetAsDate(rtl::TDateTime v);

 private:
  std::string FCampo;
  std::string FValor;
};

enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// The word conditions of a search text: statement lines and their bound values.
struct CondicoesPesquisa {
  std::vector<std::string> Linhas;
  std::vector<std::pair<std::string, std::string>> Parametros;  // name, value
};
// Every "-" is a blank; each word must occur (ending, starting or anywhere) in `campo`,
// ignoring case. `conector` ("WHERE" or "AND") opens the first word's conditions.
CondicoesPesquisa MontaCondicoes(const std::string& texto, const std::string& campo,
                                 const std::string& conector);

class TJovCustomEditGridPesquisa : public QLineEdit {
  Q_OBJECT

 public:
  explicit TJovCustomEditGridPesquisa(QWidget* parent = nullptr);
  ~TJovCustomEditGridPesquisa() override;

  db::TJovDatabase* Database() const { return FDatabase; }
  void SetDatabase(db::TJovDatabase* database) { FDatabase = database; }
  TJovBoundLabel* EditLabel() const { return FEditLabel; }
  TLabelPosition LabelPosition() const { return FLabelPosition; }
  void SetLabelPosition(TLabelPosition p);
  int LabelSpacing() const { return FLabelSpacing; }
  void SetLabelSpacing(int s);
  int GridHeight() const { return FGridHeight; }
  void SetGridHeight(int h) { FGridHeight = h; }
  int GridWidth() const { return FGridWidth; }
  void SetGridWidth(int w) { FGridWidth = w; }
  const std::vector<std::string>& SQLConsulta() const { return FSQLConsulta; }
  void SetSQLConsulta(const std::vector<std::string>& linhas) { FSQLConsulta = linhas; }
  const std::string& SQLCampoPesquisa() const { return FSQLCampoPesquisa; }
  void SetSQLCampoPesquisa(std::string s) { FSQLCampoPesquisa = std::move(s); }
  const std::string& SQLCampoRetorno() const { return FSQLCampoRetorno; }
  void SetSQLCampoRetorno(std::string s) { FSQLCampoRetorno = std::move(s); }

  // The search query (BeforePesquisa handlers may change its statement).
  db::TJovQuery& Query() { return *FQuery; }
  TJovDBGridPesquisa* GridConsulta() const { return FGridConsulta; }
  bool DropDownAberto() const { return FGridConsulta->isVisible(); }

  // The holder of a column of the chosen row (ignoring case); a new empty one when none.
  TJovEditGridPesquisaField& FieldByName(const std::string& sCampo);
  // Empties the text and every holder's value and closes the query.
  void Clear();
  // True when no holder has a non-blank value.
  bool IsEmpty() const;

  // Opens the drop-down and searches (only while the edit's window is active).
  void AbrePesquisa();
  // Closes the drop-down; with `tomaLinha` the current row fills the holders and the text.
  void EncerraPesquisa(bool tomaLinha = true);

 signals:
  void BeforePesquisa();
  void AfterPesquisa();
  void FechaPesquisa();
  void BeforeEnterGrid();
  // A search failed; the message was shown.
  void ErroPesquisa(const QString& mensagem);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* event) override;

 private:
  void ExecutaPesquisa();
  void PosicionaGrid();
  // Columns as wide as their texts, the last one filling the grid.
  void AjustaColunas();
  void PosicionaLabel();
  void TomaLinhaDoGrid();
  int LinhaAtual() const;

  bool FFocoNoGrid = false;
  bool FFocoNoEdit = true;
  TJovBoundLabel* FEditLabel;
  TLabelPosition FLabelPosition = TLabelPosition::lpLeft;
  int FLabelSpacing = 3;
  QPointer<TJovDBGridPesquisa> FGridConsulta;
  int FGridHeight = 200;
  int FGridWidth = 0;
  std::unique_ptr<db::TJovQuery> FQuery;
  DataSetModel* FDataSource;
  db::TJovDatabase* FDatabase = nullptr;
  std::vector<std::string> FSQLConsulta;
  std::string FSQLCampoRetorno;
  std::string FSQLCampoPesquisa;
  std::vector<std::unique_ptr<TJovEditGridPesquisaField>> FArFields;
};

class TJovEditGridPesquisa : public TJovCustomEditGridPesquisa {
  Q_OBJECT
 public:
  using TJovCustomEditGridPesquisa::TJovCustomEditGridPesquisa;
};

}  // namespace desktop
