/*
 * Deletes, or only checks, the simple products listed in a dataset from a Magento store through
 * its SOAP API, clearing their store ids in the ERP as each deletion is confirmed. DeletaProduto
 * stores the address and credentials, logs in through ConectaEndereco, then walks the rows.
 * IdDoSku turns each row's SKU CODIGO-COR-TAM into a store id, which is then deleted or compared.
 * Rows are grouped by CODIGO, and when a group closes with every deletion accepted, the
 * configurable product whose SKU is the bare code is deleted too. Every call reuses the login's
 * session id, and the destructor ends that session.
 */
#include "configurador/MagentoDel.h"

#include <QWidget>
#include <exception>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/desktop/Mensagens.h"
#include "magento/MagentoBindings.h"
#include "net/HttpClient.h"
#include "net/soap/HttpSoapTransport.h"
#include "net/soap/RemoteInterface.h"
#include "net/soap/SoapError.h"
#include "rtl/Strings.h"
#include "untMagentoSoap.h"

namespace M = untMagentoSoap;

namespace {

// SOAP port bound in ConectaEndereco; Porta is the generated type for it.
constexpr const char* kPorta = "Mage_Api_Model_Server_Wsi_HandlerPort";

// `filters` with one simple entry {sku = `sku`}.
std::unique_ptr<M::filters> FiltroSku(const std::string& sku) {
  // One key/value entity in the simple filter list, so catalogProductList is asked only about this
  // SKU.
  M::associativeArray filtro;
  filtro.push_back(std::make_unique<M::associativeEntity>());
  filtro[0]->key() = "sku";
  filtro[0]->value() = sku;
  auto filtros = std::make_unique<M::filters>();
  filtros->Setfilter(std::move(filtro));
  return filtros;
}

// After a failed write the transaction is rolled back (PostgreSQL refuses more until then).
void Desfaz(db::TJovQuery& query) {
  try {
    // Only a query bound to a database that has a transaction is rolled back; an error from the
    // rollback itself is swallowed so the row loop goes on.
    if (query.Database() && query.Database()->Transaction())
      query.Database()->Transaction()->RollbackRetaining();
  } catch (const std::exception&) {
    // Nothing was written on it; the next row starts over.
  }
}

std::string Texto(const data::ClientDataSet& linha, const char* campo) {
  return linha.FieldByName(campo).AsString();
}

void Status(data::ClientDataSet& linha, const std::string& texto) {
  // Edit and Post around the write store STATUS in the dataset's current row; each row is written
  // twice, before and after its call.
  linha.Edit();
  linha.FieldByName("STATUS").SetAsString(texto);
  linha.Post();
}

}  // namespace

TMagentoDel::TMagentoDel(QWidget* owner) : FOwner(owner) {
  // Registers the SOAP type bindings before any request is built.
  magento::RegisterMagentoBindings();
}

TMagentoDel::~TMagentoDel() {
  // An empty FSessionID means the login never succeeded, so there is no session to end.
  if (FServer && !FSessionID.empty()) {
    try {
      M::endSessionParam fim;
      fim.sessionId() = FSessionID;
      FServer->endSession(fim);
    } catch (const std::exception&) {
      // The session ends on the store's side by itself.
    }
  }
  // FServer came from FHTTPMagento through As, and is released before it.
  FServer.reset();
  FHTTPMagento.reset();
}

bool TMagentoDel::ConectaEndereco() {
  try {
    net::HttpClient cliente;
    cliente.SetConnectTimeout(std::chrono::seconds(30));
    cliente.SetTimeout(std::chrono::seconds(120));
    FHTTPMagento = std::make_unique<soap::RemoteInterface>(
        std::make_unique<soap::HttpSoapTransport>(std::move(cliente)));
    // The WSDL location is the address typed by the user; service and port pick the binding inside
    // it.
    FHTTPMagento->SetWSDLLocation(FsEndereco);
    FHTTPMagento->SetService("MagentoService");
    FHTTPMagento->SetPort(kPorta);
    FServer = FHTTPMagento->As<Porta>();
    M::loginParam login;
    login.username() = FsUsuario;
    login.apiKey() = FsSenha;
    // The login's reply may carry the session id whatever it is: never shown.
    std::optional<std::size_t> tamanho;
    // The hook captures the local tamanho by reference, so it is cleared on both paths below
    // before tamanho goes out of scope.
    FHTTPMagento->SetOnAfterExecute(
        [&tamanho](std::string_view, std::string& resposta) { tamanho = resposta.size(); });
    try {
      FSessionID = FServer->login(login)->result();
    } catch (const std::exception& e) {
      FHTTPMagento->SetOnAfterExecute(nullptr);
      // No reply recorded means the failure came before any answer, such as a refused connection,
      // and the original error goes on. Otherwise the error is replaced by one built from the
      // exception and the reply's size only.
      if (!tamanho) throw;
      throw soap::SoapError(soap::LoginRecusado(e, *tamanho));
    }
    FHTTPMagento->SetOnAfterExecute(nullptr);
    return true;
  } catch (const std::exception& e) {
    // Any failure above, a refused login included, ends here; the caller only sees false.
    desktop::MostraMensagem(FOwner, QMessageBox::NoIcon, FOwner ? FOwner->windowTitle() : "",
                            "Erro na Conexão do Site: " + QString::fromStdString(e.what()));
    return false;
  }
}

std::optional<std::string> TMagentoDel::IdDoSku(const std::string& sku) {
  M::catalogProductListRequestParam lista;
  lista.sessionId() = FSessionID;
  lista.filters() = FiltroSku(sku);
  std::optional<std::string> id;
  // Held here: a temporary in the loop's head would end before the loop runs.
  const auto produtos = FServer->catalogProductList(lista);
  // With several matches the last one wins; with none, id stays empty. A blank id such as "  " is
  // then dropped as not found.
  for (const M::catalogProductEntity* p : produtos->result()) id = p->product_id();
  if (id && rtl::Trim(*id).empty()) id.reset();
  return id;
}

// Not found counts as success because there is nothing left to delete. The store reports a
// deletion with result 1; any other value or any exception gives false.
bool TMagentoDel::ExcluiConfiguravel(const std::string& codigo) {
  try {
    std::optional<std::string> id = IdDoSku(codigo);
    if (!id) return true;
    M::catalogProductDeleteRequestParam exclui;
    exclui.sessionId() = FSessionID;
    exclui.productId() = *id;
    return FServer->catalogProductDelete(exclui)->result() == 1;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TMagentoDel::ExcluiLinha(data::ClientDataSet& produtos, const std::string& deposito,
                                     db::TJovQuery& query, bool& recusado) {
  recusado = false;
  const std::string codigo = Texto(produtos, "CODIGO"), cor = Texto(produtos, "COR"),
                    tam = Texto(produtos, "TAM");
  // SKU of a simple product: CODIGO 1001, COR 001, TAM P gives "1001-001-P".
  std::optional<std::string> id = IdDoSku(codigo + "-" + cor + "-" + tam);
  // A product missing from the store leaves recusado false, so it does not keep its configurable
  // product from being deleted.
  if (!id) return "Não encontrado no site";
  M::catalogProductDeleteRequestParam exclui;
  exclui.sessionId() = FSessionID;
  exclui.productId() = *id;
  if (FServer->catalogProductDelete(exclui)->result() != 1) {
    recusado = true;
    return "Não Excluído";
  }
  // Only the row of this code, colour, size and deposit loses its store id; the values go in as
  // parameters.
  query.SQL().Clear();
  query.SQL().Add("UPDATE PA_ITEN_001 SET");
  query.SQL().Add("ID_ECOM = NULL");
  query.SQL().Add("WHERE CODIGO = :CODIGO");
  query.SQL().Add("AND COR = :COR");
  query.SQL().Add("AND TAM = :TAM");
  query.SQL().Add("AND DEPOSITO = :DEPOSITO");
  query.ParamByName("CODIGO").SetAsString(codigo);
  query.ParamByName("COR").SetAsString(cor);
  query.ParamByName("TAM").SetAsString(tam);
  query.ParamByName("DEPOSITO").SetAsString(deposito);
  query.ExecSQL();
  // Committed at once, so a later row's failure, which Desfaz rolls back, cannot undo the ids
  // already cleared.
  query.Database()->Transaction()->CommitRetaining();
  return "Excluído";
}

std::string TMagentoDel::ConfereLinha(data::ClientDataSet& produtos) {
  const std::string sku =
      Texto(produtos, "CODIGO") + "-" + Texto(produtos, "COR") + "-" + Texto(produtos, "TAM");
  std::optional<std::string> id = IdDoSku(sku);
  if (!id) return "Não encontrado no site";
  // Both ids are trimmed before comparing, so padding in PRODUCT_ID is not a difference.
  if (rtl::Trim(*id) != rtl::Trim(Texto(produtos, "PRODUCT_ID")))
    return "Encontrado no site com outro ID (" + *id + ")";
  return "Encontrado no site";
}

bool TMagentoDel::DeletaProduto(data::ClientDataSet& produtos, const std::string& endereco,
                                const std::string& usuario, const std::string& senha,
                                const std::string& deposito, db::TJovQuery& query,
                                bool conferencia) {
  FsEndereco = endereco;
  FsUsuario = usuario;
  FsSenha = senha;
  bool resultado = ConectaEndereco();
  if (!resultado) return false;
  bool todosExcluidos = true;
  std::string anterior;
  auto fechaCodigo = [&] {
    if (!conferencia && todosExcluidos && !anterior.empty() && !ExcluiConfiguravel(anterior))
      resultado = false;
  };
  for (produtos.First(); !produtos.Eof(); produtos.Next()) {
    const std::string codigo = Texto(produtos, "CODIGO");
    if (codigo != anterior) {
      fechaCodigo();
      todosExcluidos = true;
      anterior = codigo;
    }
    // Written before the store is asked, so the row shows what is in progress.
    Status(produtos, conferencia ? "Conferindo..." : "Excluíndo...");
    std::string status;
    try {
      bool recusado = false;
      status =
          conferencia ? ConfereLinha(produtos) : ExcluiLinha(produtos, deposito, query, recusado);
      if (recusado) todosExcluidos = false;
    } catch (const std::exception& e) {
      // The failed row's write is rolled back. Its status holds a slice of the error, and both the
      // overall result and its code's configurable deletion are given up.
      Desfaz(query);
      status = std::string(conferencia ? "Erro na Conferência: " : "Erro na Exclusão: ") +
               rtl::Copy(e.what(), 1, 60);
      resultado = false;
      todosExcluidos = false;
    }
    Status(produtos, status);
  }
  // The last code has no following row to close it.
  fechaCodigo();
  return resultado;
}
