// The tab "Excluir itens": lists the products of one ERP deposit that the Magento
// (Bis2Bis) store knows (ID_ECOM filled) and deletes them from the store, or only checks
// them ("Conferência").
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <exception>

#include "configurador/CamposPlataforma.h"
#include "configurador/CursorEspera.h"
#include "configurador/FerramentasOcultas.h"
#include "configurador/MagentoDel.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/ConsultaSQL.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/TabelasERP.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/Mensagens.h"
#include "rtl/Strings.h"

// Builds the deletion tab at fixed positions. Both action buttons start disabled and are enabled
// only by a successful listing.
QWidget* TfmConfiguraEC::MontaAbaExclusao() {
  auto* aba = new QWidget;
  aba->setObjectName("tsExcluirItens");
  auto* rotulo = new QLabel("Depósito", aba);
  rotulo->setGeometry(8, 10, 60, 22);
  edtDeposito = new QLineEdit(aba);
  edtDeposito->setGeometry(70, 9, 80, 24);
  cbConferencia = new QCheckBox("Conferência", aba);
  cbConferencia->setGeometry(166, 10, 110, 22);
  btnConsultaDelecao = new QPushButton("Consultar", aba);
  btnConsultaDelecao->setGeometry(284, 8, 100, 26);
  DBGrid3 = new desktop::TJovDBGrid(aba);
  DBGrid3->setGeometry(8, 40, 840, 334);
  DBGrid3->SetReadOnly(true);
  DBGrid3->horizontalHeader()->setStretchLastSection(true);
  btnExcluiProd = new QPushButton("Excluir", aba);
  btnExcluiProd->setGeometry(642, 382, 100, 28);
  BtnConfere = new QPushButton("Conferência", aba);
  BtnConfere->setGeometry(748, 382, 100, 28);
  btnExcluiProd->setEnabled(false);
  BtnConfere->setEnabled(false);
  // Empty until the first listing, its columns already titled.
  CDSProdutosDel = std::make_unique<data::ClientDataSet>();
  // Giving the empty dataset its fields lets the grid show titled columns before the first
  // listing. STATUS is 80 wide, the same as the CAST in the listing query.
  CDSProdutosDel->FieldDefs() = {
      {"CODIGO", data::FieldType::String, 20},     {"DESCRICAO", data::FieldType::String, 60},
      {"DESCRICAO2", data::FieldType::String, 60}, {"COR", data::FieldType::String, 10},
      {"TAM", data::FieldType::String, 10},        {"PRODUCT_ID", data::FieldType::Integer, 0},
      {"STATUS", data::FieldType::String, 80}};
  CDSProdutosDel->CreateDataSet();
  MostraProdutosDel();
  return aba;
}

// Called after each listing, because a listing replaces CDSProdutosDel with a new dataset whose
// grid columns need their titles and widths again. A field the grid lacks (GetColumn < 0) is
// skipped, and DESCRICAO2 stays in the data but hidden.
void TfmConfiguraEC::MostraProdutosDel() {
  DBGrid3->SetDataSet(CDSProdutosDel.get());
  struct Coluna {
    const char *campo, *titulo;
    int largura;
  };
  static const Coluna kColunas[] = {
      {"CODIGO", "Produto", 80}, {"DESCRICAO", "Descrição", 250}, {"COR", "Cor", 50},
      {"TAM", "Tam", 50},        {"PRODUCT_ID", "ID Banco", 70},  {"STATUS", "Status", 300}};
  for (const Coluna& k : kColunas)
    if (int c = DBGrid3->GetColumn(k.campo); c >= 0) {
      DBGrid3->SetTitulo(c, QString::fromUtf8(k.titulo));
      DBGrid3->setColumnWidth(c, k.largura);
    }
  if (int c = DBGrid3->GetColumn("DESCRICAO2"); c >= 0) DBGrid3->OcultarColuna(c);
}

// Both buttons run btnExcluiProdClick; which mode it runs in comes from FbConferenciaDel, set by
// the last listing, not from which button was clicked.
void TfmConfiguraEC::LigaSinaisExclusao() {
  connect(btnConsultaDelecao, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnConsultaDelecaoClick(); }); });
  for (QPushButton* b : {btnExcluiProd, BtnConfere})
    connect(b, &QPushButton::clicked, this,
            [this] { Protegido([this] { btnExcluiProdClick(); }); });
  // A listing serves the mode it was made in.
  auto desliga = [this] {
    btnExcluiProd->setEnabled(false);
    BtnConfere->setEnabled(false);
  };
  // Changing the mode or typing a deposit disables both buttons. textEdited fires only on user
  // edits, so a setText from code leaves them as they were.
  connect(cbConferencia, &QCheckBox::toggled, this, desliga);
  connect(edtDeposito, &QLineEdit::textEdited, this, desliga);
}

// The base is connected only when the tab is opened, not before.
void TfmConfiguraEC::MostraAbaExclusao() {
  if (!FConexaoJov->Connected()) ConectaBase();
}

// Checks the deposit, connects and lists the deposit's products that the store knows, then enables
// the button of the mode the listing was made in.
void TfmConfiguraEC::btnConsultaDelecaoClick() {
  auto recusa = [this](const char* texto, bool foco) {
    Mensagem(QString::fromUtf8(texto));
    btnExcluiProd->setEnabled(false);
    BtnConfere->setEnabled(false);
    if (foco) edtDeposito->setFocus();
  };
  const std::string deposito = rtl::Trim(edtDeposito->text().toStdString());
  const bool conferencia = cbConferencia->isChecked();
  const std::vector<std::string> exportados = ferramentas::Codigos(CodigosDepositos());
  if (deposito.empty()) return recusa("Depósito inválido.", true);
  // In delete mode, a deposit chosen for export is refused; a check (Conferência) may look at it.
  if (!conferencia)
    for (const std::string& d : exportados)
      if (d == deposito)
        return recusa("Depósito inválido. Depósito está selecionado para exportação.", false);
  // If connecting fails, the handler stops here without a message of its own.
  if (!FConexaoJov->Connected() && !ConectaBase()) return;
  // The service adds ID_ECOM when it first sends the products: without it none was sent.
  if (!integracao::ExisteCampo(*FConexaoJov, "PA_ITEN_001", "ID_ECOM"))
    return recusa(
        "Os produtos nunca foram enviados à loja: a tabela PA_ITEN_001 não tem a coluna "
        "ID_ECOM, que o serviço cria ao exportar os produtos. Não há produtos a excluir.",
        true);
  // The wait cursor is ended at the Termina call below, before any message box; if an exception
  // leaves the handler, the destructor restores it.
  CursorEspera espera;
  const std::vector<std::string> tabelas = ferramentas::Codigos(CodigosTabelas());
  db::TJovQuery query;
  query.SetDatabase(FConexaoJov.get());
  // DISTINCT keeps one row per item when the item has rows in several of the chosen price tables.
  // The tables are passed as bound markers, not pasted into the SQL.
  integracao::DefineSQL(
      query,
      {"SELECT DISTINCT",
       "PA.CODIGO, PR.DESCRICAO, PR.DESCRICAO2, PA.COR, PA.TAM, CAST(PA.ID_ECOM AS INTEGER) AS "
       "PRODUCT_ID,",
       "CAST(' ' AS VARCHAR(80)) AS STATUS", "FROM PA_ITEN_001 PA ",
       "INNER JOIN PRODUTO_001 PR ON (PA.CODIGO = PR.CODIGO)",
       "INNER JOIN TABPRECO_001 TP ON (PA.CODIGO = TP.CODIGO)",
       "WHERE TP.REGIAO IN ( " + integracao::MarcadoresLista("TABELA", tabelas.size()) + ")",
       "AND PA.DEPOSITO = :DEPOSITO"});
  // The NOT IN clause is added only when the list has entries, since an empty "NOT IN ()" is not
  // valid SQL.
  if (!conferencia && !exportados.empty())
    query.SQL().Add("AND PA.DEPOSITO NOT IN (" +
                    integracao::MarcadoresLista("EXPORTADO", exportados.size()) + ")");
  query.SQL().Add("AND TP.TIPO = 'P'");
  query.SQL().Add("AND PA.ID_ECOM IS NOT NULL AND PA.ID_ECOM <> ''");
  query.SQL().Add("ORDER BY PA.CODIGO, PA.COR, PA.TAM");
  query.ParamByName("DEPOSITO").SetAsString(deposito);
  integracao::LigaLista(query, "TABELA", tabelas);
  if (!conferencia) integracao::LigaLista(query, "EXPORTADO", exportados);
  // The grid is detached first, because replacing the unique_ptr destroys the dataset the grid
  // still points to.
  DBGrid3->SetDataSet(nullptr);
  CDSProdutosDel = std::make_unique<data::ClientDataSet>();
  query.Open();
  CDSProdutosDel->CopyFrom(query);
  query.Close();
  CDSProdutosDel->First();
  MostraProdutosDel();
  // The mode is recorded so that the later run uses the mode this listing was made in.
  FbConferenciaDel = conferencia;
  espera.Termina();
  // An empty listing leaves both buttons disabled.
  if (CDSProdutosDel->IsEmpty()) return recusa("Não há produtos neste Depósito.", true);
  btnExcluiProd->setEnabled(!conferencia);
  BtnConfere->setEnabled(conferencia);
}

void TfmConfiguraEC::btnExcluiProdClick() {
  if (!CDSProdutosDel || CDSProdutosDel->IsEmpty()) return;
  const bool conferencia = FbConferenciaDel;
  // Only deletion asks for confirmation; a check starts at once.
  if (!conferencia && !desktop::Pergunta(this, QString::fromUtf8(kTitulo),
                                         "Deseja realmente excluir os produtos do site?"))
    return;
  // The store's deletions are followed by the ERP's: no run without the ERP.
  if (!FConexaoJov->Connected() && !ConectaBase()) return;
  // Fim's destructor runs on every exit from here on, including an exception, so the buttons are
  // always disabled again after a run.
  struct Fim {
    TfmConfiguraEC* j;
    ~Fim() {
      // The statuses stay in the grid; a new listing is needed for another run.
      j->btnExcluiProd->setEnabled(false);
      j->BtnConfere->setEnabled(false);
      j->DBGrid3->Atualiza();
      j->edtDeposito->setFocus();
    }
  } fim{this};
  CursorEspera espera;
  db::TJovQuery query;
  query.SetDatabase(FConexaoJov.get());
  TMagentoDel magento(this);
  QString texto;
  try {
    // The store's address, user and password come from the first tab's edits, trimmed; a false
    // result gives "Problemas no processo."
    const bool ok = magento.DeletaProduto(
        *CDSProdutosDel, rtl::Trim(EdtEndereco->text().toStdString()),
        rtl::Trim(EdtUsuario->text().toStdString()), rtl::Trim(EdtSenha->text().toStdString()),
        rtl::Trim(edtDeposito->text().toStdString()), query, conferencia);
    texto = !ok           ? "Problemas no processo."
            : conferencia ? "Conferência realizada com sucesso."
                          : "Exclusão realizada com sucesso.";
  } catch (const std::exception& e) {
    // The exception's text follows the fixed opening after a "\r".
    texto = "Erro ao Conectar\r" + QString::fromStdString(e.what());
  }
  // The cursor is restored and the grid refreshed before the message box, so the statuses are
  // visible while the message is shown.
  espera.Termina();
  DBGrid3->Atualiza();
  Mensagem(texto);
}
