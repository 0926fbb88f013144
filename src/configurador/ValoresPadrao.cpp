// The tabs "Valores Padrões" (default values of the fields of PEDIDO, PED_ITEN and
// ENTIDADE, kept in three lists and saved as "[PADRAO_<table>]" sections) and "Outras
// Informações" (deposits, price tables and collections picked from the ERP).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <exception>
#include <tuple>

#include "configurador/CamposPlataforma.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

namespace {

// Answers an empty string when the cell has no item, as in rows added by setRowCount that were
// never filled. The column defaults to the first one, which holds the field name or code.
QString Celula(const QTableWidget* g, int linha, int coluna = 0) {
  const QTableWidgetItem* item = g->item(linha, coluna);
  return item ? item->text() : QString();
}

// Each call creates a new item, which the grid takes over, replacing any item already in that
// cell.
void PoeCelula(QTableWidget* g, int linha, int coluna, const QString& texto) {
  g->setItem(linha, coluna, new QTableWidgetItem(texto));
}

// Appends a row's cells; the grid's one empty row is filled first.
void AcrescentaLinha(QTableWidget* g, const QStringList& celulas) {
  // The last row is reused only when its first cell is blank. After EsvaziaGrade, the first value
  // therefore goes into the single empty row instead of below it. Example: one row with "" stays
  // at row 0; one row with "A" grows to two rows and the value goes in row 1.
  int linha = g->rowCount() - 1;
  if (linha < 0 || !Celula(g, linha).trimmed().isEmpty()) {
    g->setRowCount(g->rowCount() + 1);
    linha = g->rowCount() - 1;
  }
  // Only the given cells are written; other columns of a reused row keep their old text.
  for (int c = 0; c < celulas.size(); ++c) PoeCelula(g, linha, c, celulas[c]);
}

// Removes the chosen row; a grid keeps at least one (then empty) row.
void TiraLinhaGrade(QTableWidget* g, int linha) {
  // A grid with one row or none is reset to a single empty row instead of losing it, so the
  // fallbacks to row 0 in the callers always find a row.
  if (g->rowCount() <= 1) {
    g->clearContents();
    g->setRowCount(1);
    return;
  }
  g->removeRow(linha);
}

// Ascending by character codes, so upper case comes before lower case.
void OrdenaGrade(QTableWidget* g) {
  QStringList campos;
  // Only column 0 is read and written back, which fits the single-column field grids it is used
  // on.
  for (int i = 0; i < g->rowCount(); ++i) campos << Celula(g, i);
  // Zero or one row is already in order.
  if (campos.size() < 2) return;
  std::sort(campos.begin(), campos.end(),
            [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
  // Empty cells of a sorted grid stay at its end.
  QStringList cheios, vazios;
  // Bytewise, an empty string sorts first, so blanks are regrouped: {"", "B", "A"} sorts to {"",
  // "A", "B"} and ends as {"A", "B", ""}.
  for (const QString& c : campos) (c.isEmpty() ? vazios : cheios) << c;
  campos = cheios + vazios;
  // Every row is rewritten and the row count does not change.
  for (int i = 0; i < campos.size(); ++i) PoeCelula(g, i, 0, campos[i]);
}

// Leaves exactly one empty row, the state that AcrescentaLinha fills first.
void EsvaziaGrade(QTableWidget* g) {
  g->clearContents();
  g->setRowCount(1);
}

}  // namespace

// The callers pass rgTabelas->checkedId(). Any other id, such as the -1 that QButtonGroup answers
// when no button is checked, gives nullptr, and every caller here checks for it.
TListaDadosPadrao* TfmConfiguraEC::ListaPadrao(int tabela) {
  switch (tabela) {
    case 0:
      return &FLstPedido;
    case 1:
      return &FLstPedItem;
    case 2:
      return &FLstEntidade;
    default:
      return nullptr;
  }
}

// For each table that TabelaDaLista accepts, an empty query reads the column names, and each name
// is added to the matching list with an empty value. Rejected tables leave their list as it was.
// The method answers false only when the connection fails.
bool TfmConfiguraEC::CarregaCamposTabelas() {
  if (!ConectaBase()) return false;
  const std::tuple<const char*, TListaDadosPadrao*, const char*> tabelas[] = {
      {"ENTIDADE_001", &FLstEntidade, "a lista de campos de \"Entidade\""},
      {"PEDIDO_001", &FLstPedido, "a lista de campos de \"Pedidos\""},
      {"PED_ITEN_001", &FLstPedItem, "a lista de campos de \"Itens de Pedidos\""}};
  try {
    for (const auto& [tabela, lista, nome] : tabelas) {
      if (!TabelaDaLista(tabela, nome)) continue;
      db::TJovQuery query;
      query.SetDatabase(&Conexao());
      // WHERE 1 = 2 returns no rows but still gives the field definitions.
      integracao::DefineSQL(query, {std::string("SELECT * FROM ") + tabela + " WHERE 1 = 2"});
      query.Open();
      for (int i = 0; i < query.FieldCount(); ++i)
        lista->Add(query.Fields(i).FieldName(), TStrObj{});
    }
  } catch (...) {
    // The connection is closed on failure too; the exception is then rethrown to the caller.
    Conexao().Close();
    throw;
  }
  Conexao().Close();
  return true;
}

// Splits an INI line at its first '=', so the value may itself contain '='. Example: "OBS = a=b"
// gives field OBS with value "a=b". Lines without '=' are skipped, and so are names not in the
// list (not columns of the ERP table).
void TfmConfiguraEC::AdicionaDadoPadrao(TListaDadosPadrao& lista, const std::string& linha) {
  auto igual = linha.find('=');
  if (igual == std::string::npos) return;
  int i = lista.IndexOf(rtl::Trim(linha.substr(0, igual)));
  if (i >= 0) lista.Objects(i).Value = rtl::Trim(linha.substr(igual + 1));
}

// Only the values are cleared; the field names stay, so a later AdicionaDadoPadrao can still find
// them.
void TfmConfiguraEC::LimpaValoresPadrao(TListaDadosPadrao& lista) {
  for (int i = 0; i < lista.Count(); ++i) lista.Objects(i).Value.clear();
}

// Sets the fields with a value and removes those left blank. Fields the ERP table lacks
// stay as the file has them, and without field lists (no ERP) nothing is touched.
void TfmConfiguraEC::GravaValoresPadrao(std::vector<rtl::IniFile::Change>& mudancas,
                                        const TListaDadosPadrao& lista,
                                        const std::string& tabela) const {
  const std::string secao = "PADRAO_" + tabela;
  for (const auto& [campo, obj] : lista) {
    // Example: " 5 " is saved as "5". A value that is only blanks turns into a change without a
    // value, which takes the key out of the section.
    std::string valor = rtl::Trim(obj.Value);
    if (valor.empty())
      mudancas.push_back({secao, campo, std::nullopt, true});
    else
      mudancas.push_back({secao, campo, valor, true});
  }
}

// Fields with a blank value go to sgCampos and the others to sgSelecionados, then both are sorted.
// An unknown table returns before the grids are emptied, so they keep what they showed.
void TfmConfiguraEC::CarregaGradesCampos(int tabela) {
  const TListaDadosPadrao* lista = ListaPadrao(tabela);
  if (!lista) return;
  EsvaziaGrade(sgCampos);
  EsvaziaGrade(sgSelecionados);
  for (const auto& [campo, obj] : *lista)
    AcrescentaLinha(rtl::Trim(obj.Value).empty() ? sgCampos : sgSelecionados,
                    {QString::fromStdString(campo)});
  OrdenaGrade(sgCampos);
  OrdenaGrade(sgSelecionados);
  // With no selected field, row 0 is empty and MostraValorPadrao only clears the edits.
  MostraValorPadrao(Celula(sgSelecionados, 0), tabela);
}

void TfmConfiguraEC::MostraValorPadrao(const QString& campo, int tabela) {
  edtCampoSelecionado->clear();
  edtValorPadrao->clear();
  // FPosLst is reset before any lookup, so a failed lookup never leaves a stale position.
  FPosLst = -1;
  const TListaDadosPadrao* lista = ListaPadrao(tabela);
  if (!lista || campo.isEmpty()) return;
  FPosLst = lista->IndexOf(campo.toStdString());
  if (FPosLst < 0) return;
  // The name shown comes from the list, not from the argument.
  edtCampoSelecionado->setText(QString::fromStdString(lista->Names(FPosLst)));
  edtValorPadrao->setText(QString::fromStdString(lista->Objects(FPosLst).Value));
}

void TfmConfiguraEC::MoveCampoDireita() {
  // With no current row, row 0 is used; a blank row does nothing. The moved field still has an
  // empty value, so until GravaValorPadrao gives it one, reloading the grids puts it back in
  // sgCampos.
  int linha = sgCampos->currentRow() < 0 ? 0 : sgCampos->currentRow();
  QString campo = Celula(sgCampos, linha);
  if (campo.trimmed().isEmpty()) return;
  AcrescentaLinha(sgSelecionados, {campo});
  TiraLinhaGrade(sgCampos, linha);
  // The new row is always the last one, even when AcrescentaLinha reused the only empty row
  // (rowCount - 1 is 0 then).
  sgSelecionados->setCurrentCell(sgSelecionados->rowCount() - 1, 0);
  MostraValorPadrao(campo, rgTabelas->checkedId());
}

void TfmConfiguraEC::MoveCampoEsquerda() {
  int linha = sgSelecionados->currentRow() < 0 ? 0 : sgSelecionados->currentRow();
  QString campo = Celula(sgSelecionados, linha);
  if (!campo.trimmed().isEmpty()) {
    AcrescentaLinha(sgCampos, {campo});
    TiraLinhaGrade(sgSelecionados, linha);
    if (TListaDadosPadrao* lista = ListaPadrao(rgTabelas->checkedId())) {
      int i = lista->IndexOf(campo.toStdString());
      // Clearing the value keeps the move across a reload, and on saving GravaValoresPadrao
      // removes the key.
      if (i >= 0) lista->Objects(i).Value.clear();
    }
  }
  // After a removal the old index may be past the end. Example: with 3 rows, removing row 2 leaves
  // 2 rows, and min(2, 1) selects row 1.
  linha = std::min(linha, sgSelecionados->rowCount() - 1);
  sgSelecionados->setCurrentCell(linha, 0);
  // This runs even when nothing moved, so the edits always match the selected row.
  MostraValorPadrao(Celula(sgSelecionados, linha), rgTabelas->checkedId());
}

void TfmConfiguraEC::GravaValorPadrao() {
  TListaDadosPadrao* lista = ListaPadrao(rgTabelas->checkedId());
  if (!lista) return;
  int i = lista->IndexOf(edtCampoSelecionado->text().toStdString());
  // The text is stored untrimmed; trimming happens when the grids are reloaded and when the values
  // are saved.
  if (i >= 0) lista->Objects(i).Value = edtValorPadrao->text().toStdString();
}

// --- selection grids ---

bool TfmConfiguraEC::CarregaSelecao(QTableWidget* grade, QTableWidget* selecionadas,
                                    const std::string& campo, const std::string& tabela,
                                    const char* lista, const std::string& codigos) {
  if (!ConectaBase()) return false;
  // Both grids are emptied before the table check, so a missing table leaves each with one empty
  // row.
  EsvaziaGrade(grade);
  EsvaziaGrade(selecionadas);
  // Without its table a list stays empty, and saving keeps the codes the file has.
  if (!TabelaDaLista(DBLocal(tabela), lista)) return false;
  std::vector<std::string> escolhidos = integracao::ListaValores(codigos);
  db::TJovQuery query;
  query.SetDatabase(&Conexao());
  integracao::DefineSQL(
      query, {"SELECT " + campo + ", DESCRICAO", "FROM " + DBLocal(tabela), "ORDER BY " + campo});
  query.Open();
  for (; !query.Eof(); query.Next()) {
    std::string codigo = rtl::Trim(query.FieldByName(campo).AsString());
    bool escolhido = false;
    // The comparison ignores case. The database code is trimmed, but the codes from the file are
    // compared as ListaValores gives them.
    for (const std::string& e : escolhidos) escolhido = escolhido || rtl::SameText(e, codigo);
    // Each row has two cells, code and description, which MoveLinhaGrade carries together.
    AcrescentaLinha(escolhido ? selecionadas : grade,
                    {QString::fromStdString(codigo),
                     QString::fromStdString(query.FieldByName("DESCRICAO").AsString())});
  }
  // Answers true even when the table has no rows.
  return true;
}

void TfmConfiguraEC::CarregaDepositos(const std::string& codigos) {
  if (CarregaSelecao(sgDepositos, sgDepositosSel, "CODIGO", "DEPOSITO", "a lista dos depósitos",
                     codigos))
    FGradeCarregada[0] = true;
}

void TfmConfiguraEC::CarregaTabelasPreco(const std::string& codigos) {
  if (CarregaSelecao(sgTabelas, sgTabelasSel, "REGIAO", "REGIAO", "a lista das tabelas de preço",
                     codigos))
    FGradeCarregada[1] = true;
}

void TfmConfiguraEC::CarregaColecoes(const std::string& codigos) {
  if (CarregaSelecao(sgColecoes, sgColecoesSel, "CODIGO", "COLECAO", "a lista das coleções",
                     codigos))
    FGradeCarregada[2] = true;
}

// Material groups use the collection grids and flag 2, so only one of the two lists can be on
// screen.
void TfmConfiguraEC::CarregaGruposMaterial(const std::string& codigos) {
  if (CarregaSelecao(sgColecoes, sgColecoesSel, "CODIGO", "GRUPO_MA",
                     "a lista dos grupos de material", codigos))
    FGradeCarregada[2] = true;
}

namespace {
// Joins the trimmed codes of column 0 with commas, skipping blanks. Example: rows "01", "", " 02"
// give "01,02"; a grid with only blank rows gives "".
std::string ListaCodigosGrade(const QTableWidget* g) {
  std::string codigos;
  for (int i = 0; i < g->rowCount(); ++i) {
    std::string c = rtl::Trim(Celula(g, i).toStdString());
    if (c.empty()) continue;
    codigos += (codigos.empty() ? "" : ",") + c;
  }
  return codigos;
}
}  // namespace

std::string TfmConfiguraEC::CodigosDepositos() const {
  return ListaCodigosGrade(sgDepositosSel);
}
std::string TfmConfiguraEC::CodigosTabelas() const {
  return ListaCodigosGrade(sgTabelasSel);
}
std::string TfmConfiguraEC::CodigosColecoes() const {
  return ListaCodigosGrade(sgColecoesSel);
}

// No current row falls back to row 0, and a blank row is not moved. The row is added at the end of
// the destination without sorting.
void TfmConfiguraEC::MoveLinhaGrade(QTableWidget* origem, QTableWidget* destino) {
  int linha = origem->currentRow() < 0 ? 0 : origem->currentRow();
  if (Celula(origem, linha).trimmed().isEmpty()) return;
  AcrescentaLinha(destino, {Celula(origem, linha, 0), Celula(origem, linha, 1)});
  TiraLinhaGrade(origem, linha);
}

// A new company keeps the selections that it also has.
void TfmConfiguraEC::cbEmpresaClick() {
  Agrupado([this] { TrocaEmpresa(); });
}

void TfmConfiguraEC::TrocaEmpresa() {
  // The codes are read before FEmpresa changes, because the reloads empty the grids. Codes that
  // the new company's tables also have then come back selected.
  const std::string depositos = CodigosDepositos(), tabelas = CodigosTabelas(),
                    colecoes = CodigosColecoes();
  // Keeps the text before the first '|', for example "001" from "001|Matriz"; text without '|' is
  // taken whole.
  FEmpresa = cbEmpresa->currentText().section('|', 0, 0).toStdString();
  CarregaDepositos(depositos);
  CarregaTabelasPreco(tabelas);
  // The materials export checkbox decides whether the third grid shows material groups or
  // collections.
  if (cbExporta[exMateriais]->isChecked())
    CarregaGruposMaterial(colecoes);
  else
    CarregaColecoes(colecoes);
}
