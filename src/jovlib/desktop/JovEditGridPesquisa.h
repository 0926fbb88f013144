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

// The options of a data grid as bits.
enum TDBGridOption : unsigned {
  dgEditing = 1u << 0,
  dgAlwaysShowEditor = 1u << 1,
  dgTitles = 1u << 2,
  dgIndicator = 1u << 3,
  dgColumnResize = 1u << 4,
  dgColLines = 1u << 5,
  dgRowLines = 1u << 6,
  dgTabs = 1u << 7,
  dgRowSelect = 1u << 8,
  dgAlwaysShowSelection = 1u << 9,
  dgConfirmDelete = 1u << 10,
  dgCancelOnExit = 1u << 11,
  dgMultiSelect = 1u << 12,
};
using TDBGridOptions = unsigned;
// Titles, column resize, column lines, tabs, row select, always show selection, confirm
// delete, cancel on exit.
constexpr TDBGridOptions kOpcoesGridPesquisa = 4020;

// A column the drop-down shows: a field of the result, its title and width (0: as wide as
// its texts).
struct TDBGridColumn {
  std::string FieldName;
  QString Title;
  int Width = 0;
  bool Visible = true;
};
using TDBGridColumns = std::vector<TDBGridColumn>;

class TJovDBGridPesquisa : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;

  // Options: titles, indicator, column resize (and move), lines, tabs, row select, multi
  // select, editing and keeping the selection shown without focus; the others are kept.
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);
  // Empty: every field of the result, titled by its name. Otherwise only these fields,
  // in this order, each result again.
  const TDBGridColumns& Columns() const { return columns_; }
  void SetColumns(TDBGridColumns columns);
  // Puts the columns on the current result (order, titles, widths, hidden fields).
  void AplicaColunas();

 private:
  TDBGridOptions options_ = 0;
  TDBGridColumns columns_;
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
  // The drop-down's columns and options, kept by the grid itself.
  TDBGridColumns GridColumns() const { return FGridConsulta->Columns(); }
  void SetGridColumns(TDBGridColumns columns);
  TDBGridOptions GridOptions() const { return FGridConsulta->Options(); }
  void SetGridOptions(TDBGridOptions options) { FGridConsulta->SetOptions(options); }
  // Display and edit formats of a Float or Currency column of the open result; nothing
  // for another column. The next search makes its fields anew, without formats.
  void SetFieldFormat(const std::string& sField, const std::string& sDisplayFormat,
                      const std::string& sEditFormat);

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
