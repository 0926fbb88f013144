// Company parameters, the small ERP lookups and the single-row order updates offered to
// connectors. Every value goes in as a bound parameter.
#include "integracao/ConsultasERP.h"

#include <exception>
#include <utility>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "rtl/Strings.h"

using integracao::DefineSQL;
using integracao::RetornouLinhas;

namespace {

// The first row's field, or `padrao` when the query returned no row.
std::string PrimeiroValor(db::TJovQuery& query, const char* campo, const std::string& padrao) {
  // Only the first row is read. No row gives padrao.
  return RetornouLinhas(query) ? query.FieldByName(campo).AsString() : padrao;
}

}  // namespace

namespace integracao {

// dbLocal_ turns a table name into the name used in statements. log_ takes a message and a type
// letter.
ConsultasERP::ConsultasERP(db::TJovDatabase& base, NomeFisico dbLocal, Log log)
    : base_(base), dbLocal_(std::move(dbLocal)), log_(std::move(log)) {}

std::unique_ptr<db::TJovQuery> ConsultasERP::Query() const {
  // Builds a new query for each call, bound to base_. The returned pointer frees it when it goes
  // out of scope.
  auto query = std::make_unique<db::TJovQuery>();
  query->SetDatabase(&base_);
  return query;
}

std::string ConsultasERP::Parametro(const std::string& Tipo, int Codigo) {
  auto query = Query();
  DefineSQL(*query, {"SELECT VALOR FROM EMP_PARAM ", "WHERE CODIGO = :CODIGO", "AND TIPO = :TIPO",
                     "AND EMPRESA = :EMPRESA"});
  query->ParamByName("CODIGO").SetAsInteger(Codigo);
  query->ParamByName("TIPO").SetAsString(Tipo);
  // The company is fixed at "001".
  query->ParamByName("EMPRESA").SetAsString("001");
  // A missing parameter yields a single space, not an empty string.
  return PrimeiroValor(*query, "VALOR", " ");
}

std::string ConsultasERP::CodigoRepresentante(const std::string& CNPJ) {
  // Any exception is logged and turns into "", so "" means either no representative or a failed
  // lookup.
  try {
    auto query = Query();
    DefineSQL(*query, {"SELECT REPRESEN.CODREP, REPRESEN.CNPJ",
                       "FROM " + dbLocal_("REPRESEN") + " REPRESEN ",
                       "WHERE (REPRESEN.CNPJ = :CNPJMASCARA OR CNPJ = :CNPJNUMEROS)"});
    // Matches the CNPJ both formatted and as digits only, so a row stored either way is found.
    query->ParamByName("CNPJMASCARA").SetAsString(integracao::FormataCPFCNPJ(CNPJ));
    query->ParamByName("CNPJNUMEROS").SetAsString(integracao::SoNumeros(CNPJ));
    return PrimeiroValor(*query, "CODREP", "");
  } catch (const std::exception& e) {
    log_("Não foi possível buscar o código do representante no ERP. CNPJ " + CNPJ +
                    ". Exceção " + e.what(),
                "E");
    return "";
  }
}

std::string ConsultasERP::NomeRepresentante(const std::string& CodRep) {
  try {
    auto query = Query();
    DefineSQL(*query,
              {"SELECT REPRESEN.CODREP, REPRESEN.NOME ",
               "FROM " + dbLocal_("REPRESEN") + " REPRESEN ", "WHERE REPRESEN.CODREP = :CODREP"});
    query->ParamByName("CODREP").SetAsString(CodRep);
    return PrimeiroValor(*query, "NOME", "");
  } catch (const std::exception& e) {
    log_("Não foi possível buscar o nome do representante " + CodRep + " no ERP. Exceção " +
                    e.what(),
                "E");
    return "";
  }
}

std::string ConsultasERP::HistoricoMoeda(const std::string& Tipo, const std::string& Abrev) {
  try {
    auto query = Query();
    DefineSQL(*query, {"SELECT MOEDA.TIPO, MOEDA.HISTORICO", "FROM " + dbLocal_("MOEDA") + " MOEDA ",
                       "WHERE MOEDA.TIPO = :TIPO"});
    // The ABREV filter is added only when the value is not blank after trimming. The same test
    // guards the binding below, which binds the untrimmed value.
    if (!rtl::Trim(Abrev).empty()) query->SQL().Add("AND MOEDA.ABREV = :ABREV");
    query->ParamByName("TIPO").SetAsString(Tipo);
    if (!rtl::Trim(Abrev).empty()) query->ParamByName("ABREV").SetAsString(Abrev);
    return PrimeiroValor(*query, "HISTORICO", "");
  } catch (const std::exception& e) {
    log_(std::string("Não foi possível buscar a situação no ERP. Exceção ") + e.what(), "E");
    return "";
  }
}

// Has no catch, so database errors reach the caller. ExistePedidoCliente and ExisteTransportadora
// behave the same way.
bool ConsultasERP::ExistePedido4(const std::string& Numero) {
  auto query = Query();
  DefineSQL(*query, {"SELECT PED.NUMERO", "FROM " + dbLocal_("PEDIDO4") + " PED ",
                     "WHERE PED.NUMERO = :NUMERO"});
  query->ParamByName("NUMERO").SetAsString(Numero);
  return RetornouLinhas(*query);
}

bool ConsultasERP::ExistePedidoCliente(const std::string& PedCli) {
  auto query = Query();
  DefineSQL(*query, {"SELECT * FROM " + dbLocal_("PEDIDO"), "WHERE PED_CLI = :PED_CLI"});
  query->ParamByName("PED_CLI").SetAsString(PedCli);
  return RetornouLinhas(*query);
}

bool ConsultasERP::ExisteProduto(const std::string& Codigo) {
  try {
    auto query = Query();
    DefineSQL(*query, {"SELECT PROD.CODIGO, PROD.DESCRICAO",
                       "FROM " + dbLocal_("PRODUTO") + " PROD ", "WHERE PROD.CODIGO = :CODIGO"});
    query->ParamByName("CODIGO").SetAsString(Codigo);
    // Errors are logged and return false, so a failed lookup reads the same as "not found".
    return RetornouLinhas(*query);
  } catch (const std::exception& e) {
    log_(
        "Não foi possível buscar no SQL o produto " + Codigo + " no ERP. Exceção " + e.what(), "E");
    return false;
  }
}

bool ConsultasERP::ExisteTransportadora(const std::string& Codigo) {
  auto query = Query();
  DefineSQL(*query, {"SELECT * FROM " + dbLocal_("TABTRAN"), "WHERE CODIGO = :CODIGO"});
  query->ParamByName("CODIGO").SetAsString(Codigo);
  return RetornouLinhas(*query);
}

}  // namespace integracao

integracao::ConsultasERP& TProcJovECommerce::ERP() {
  // Built on first use and then reused. It keeps a reference to *FConexaoJov, so the connection
  // must exist by the first call.
  if (!FConsultas)
    FConsultas = std::make_unique<integracao::ConsultasERP>(
        *FConexaoJov, [this](const std::string& t) { return DBLocal(t); },
        [this](const std::string& m, const std::string& t) { RegistraLog(m, t); });
  return *FConsultas;
}

std::string TProcJovECommerce::BuscaParametro(const std::string& Tipo, int Codigo) {
  return ERP().Parametro(Tipo, Codigo);
}

void TProcJovECommerce::CarregaParametros() {
  // Caches four company parameters in fields. Each is " " when the parameter is absent.
  FParamVEN190 = BuscaParametro("VEN", 190);
  FParamPRO70 = BuscaParametro("PRO", 70);
  FParamVEN20 = BuscaParametro("VEN", 20);
  FParamPRO100 = BuscaParametro("PRO", 100);
}

std::string TProcJovECommerce::BuscaCodigoRepresentante(const std::string& CNPJ) {
  return ERP().CodigoRepresentante(CNPJ);
}

std::string TProcJovECommerce::BuscaNomeRepresentante(const std::string& CodRep) {
  return ERP().NomeRepresentante(CodRep);
}

std::string TProcJovECommerce::BuscaHistoricoMoeda(const std::string& Tipo,
                                                   const std::string& Abrev) {
  return ERP().HistoricoMoeda(Tipo, Abrev);
}

bool TProcJovECommerce::ExistePedido4(const std::string& Numero) {
  return ERP().ExistePedido4(Numero);
}

bool TProcJovECommerce::ExistePedidoCliente(const std::string& PedCli) {
  return ERP().ExistePedidoCliente(PedCli);
}

bool TProcJovECommerce::ExisteProduto(const std::string& Codigo) {
  return ERP().ExisteProduto(Codigo);
}

bool TProcJovECommerce::ExisteTransportadora(const std::string& Codigo) {
  return ERP().ExisteTransportadora(Codigo);
}

void TProcJovECommerce::AtualizaStatusPedido(const std::string& Numero, const std::string& Status) {
  auto query = NovaQuery();
  DefineSQL(*query, {"UPDATE " + DBLocal("PEDIDO") + " SET ", "RASTREIO_ECOM = :STATUS",
                     "WHERE NUMERO = :NUMERO"});
  query->ParamByName("STATUS").SetAsString(Status);
  query->ParamByName("NUMERO").SetAsString(Numero);
  // Updates every row with this NUMERO. No error checking follows, and the log below is written
  // regardless.
  query->ExecSQL();
  // Commits right away while keeping the transaction open for later statements.
  FTransaction->CommitRetaining();
  RegistraLog("Atualizado o status do pedido no ERP para " + Status, "I");
}

void TProcJovECommerce::LiberaFinanceiro(const std::string& Numero) {
  auto query = NovaQuery();
  DefineSQL(*query, {"UPDATE " + DBLocal("PEDIDO") + " SET ", "FINANCEIRO = :FINANCEIRO",
                     "WHERE NUMERO = :NUMERO"});
  query->ParamByName("FINANCEIRO").SetAsString("1");
  query->ParamByName("NUMERO").SetAsString(Numero);
  query->ExecSQL();
  // Same pattern as above: FINANCEIRO is set to "1" and committed with the transaction kept open.
  FTransaction->CommitRetaining();
  RegistraLog("Atualizado o status no financeiro do pedido no ERP para Liberado", "I");
}

bool TProcJovECommerce::CancelaPedido(const std::string& Numero) {
  try {
    auto query = NovaQuery();
    // Items already at zero are left alone: cancelling twice must not wipe the
    // cancelled quantity.
    DefineSQL(*query, {"UPDATE " + DBLocal("PED_ITEN") + " SET ", "QTDE = 0 ,", "QTDE_CANC = QTDE ",
                       "WHERE NUMERO = :NUMERO", "AND QTDE <> 0"});
    query->ParamByName("NUMERO").SetAsString(Numero);
    query->ExecSQL();
    FTransaction->CommitRetaining();
    // true only means the statement ran. A number with no items to cancel also returns true.
    return true;
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível fazer o cancelamento total do pedido " + Numero +
                    " no ERP. Exceção " + e.what(),
                "E");
    return false;
  }
}
