// Orders with their customers (fetched from the store) and items, and the store's customers
// waiting for approval, mapped for the client datasets.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::Lista;
using plataformas::Maiusculo;
using plataformas::PedidoMapeado;

namespace {

// Removes every hyphen from a postal code, for example "01310-100" becomes "01310100"; nothing
// else is trimmed or checked.
std::string SemHifen(const std::string& cep) {
  return rtl::StringReplace(cep, "-", "");
}

// The customer's CNPJ, else its CPF, as the store gives it.
std::string Documento(const JsonNode& cliente) {
  const std::string cnpj = Maiusculo(cliente, "cnpj");
  return cnpj.empty() ? Maiusculo(cliente, "cpf") : cnpj;
}

}  // namespace

bool TQCommerce::CarregaCDS() {
  // FPedidosRecebidos is false only when the order reply had no body, which LeEmbedded returns as
  // a nil node; then there is nothing to import, and the pass counts as done without opening the
  // datasets.
  if (!FPedidosRecebidos) return true;
  RegistraLog("Inicio da importação dos dados da API", "I");
  // When the order reply could not be read, the datasets are still opened, but no import runs and
  // false is returned, so the pass is reported as failed.
  bool resposta = !FPedidosIlegiveis;
  try {
    AbreDatasetsPedidos();
    if (resposta) resposta = ImportaPedidos(FPedidosLidos);
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  // The orders are dropped after success, failure or an exception alike. The next CarregaCDS only
  // sees what a new BuscaPedidos reads.
  FPedidosLidos.clear();
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

std::string TQCommerce::ChavePedido(const JsonNode& pedido) const {
  // The key is the store id with a prefix, for example id 4512 gives "EC_4512". MapeiaPedido also
  // writes it as PED_CLI.
  return "EC_" + LeCampoJSON(pedido, "id");
}

// A failed order is read again at the next pass: the window stays open from its date.
void TQCommerce::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                             const std::string& motivo) {
  // The base class records the failure first. Then the order's creation date holds the reading
  // window open.
  ConectorRest::FalhaPedido(pedido, chave, motivo);
  rtl::TDateTime criado = 0;
  try {
    // When data_criacao is missing or cannot be parsed, criado stays 0, the same value LeEmbedded
    // passes when a reply is unreadable.
    criado = integracao::DataISO(LeCampoJSON(pedido.no, "data_criacao"));
  } catch (const std::exception&) {
  }
  MantemNaJanela(criado);
}

PedidoMapeado TQCommerce::MapeiaPedido(const JsonNode& pedido) {
  const std::string id = LeCampoJSON(pedido, "id");
  RegistraLog("Processando pedido da API " + id, "I");
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  // A missing or non-numeric cliente_id becomes 0, so the look-up asks for "/clientes/0" and does
  // not skip the call.
  const long long clienteId = rtl::StrToInt64Def(LeCampoJSON(pedido, "cliente_id", false, "0"), 0);
  const auto cliente = BuscaClienteAPI(std::to_string(clienteId));
  // The look-up reported why, once while it stands; the order is held without a report.
  if (!cliente)
    throw plataformas::PedidoReportado("cliente " + std::to_string(clienteId) + " não lido da API");
  // The CNPJ is used first and the CPF only when there is no CNPJ. An order whose customer has
  // neither is ignored rather than reported.
  const std::string documento = Documento(*cliente);
  if (documento.empty()) throw plataformas::PedidoIgnorado("cliente sem CNPJ ou CPF");
  JsonNode primeiro;
  LeCliente(*cliente, documento, p, primeiro);

  // The delivery address when it is not the customer's main one.
  const JsonNode entrega = pedido["endereco_entrega"];
  // The delivery address is copied only when the customer has at least one address and the
  // delivery id differs from the first address's id. A customer with no addresses gets no delivery
  // fields.
  if (!primeiro.IsNil() && entrega.IsObject() &&
      LeCampoJSON(entrega, "id") != LeCampoJSON(primeiro, "id")) {
    p.cliente.Texto("END_ENT", Maiusculo(entrega, "logradouro"));
    p.cliente.Texto("BAIRRO_ENT", Maiusculo(entrega, "bairro"));
    p.cliente.Texto("NUM_ENT", Maiusculo(entrega, "numero"));
    const std::string cep = SemHifen(Maiusculo(entrega, "cep"));
    p.cliente.Texto("CEP_ENT", cep);
    // The CEP_ENT field is written even when blank. A postal-code row is queued only for a
    // non-blank code.
    if (!rtl::Trim(cep).empty())
      p.ceps.push_back({cep, Maiusculo(entrega, "municipio"), Maiusculo(entrega, "estado")});
  }

  std::string regiao;
  // The customer's price table name, in upper case, is matched against the ERP regions that
  // CarregaTabelasERP loaded. A table that is absent or unmatched leaves TAB_PRE empty.
  const JsonNode tabela = (*cliente)["tabela_preco"];
  if (tabela.IsObject()) {
    const auto it = FRegioesERP.find(rtl::AnsiUpperCase(Maiusculo(tabela, "nome")));
    if (it != FRegioesERP.end()) regiao = it->second;
  }

  LinhaCDS& c = p.pedido;
  c.Data("DTDIGITA", integracao::DataISO(LeCampoJSON(pedido, "data_atualizacao")));
  c.Data("DT_EMISSAO", integracao::DataISO(LeCampoJSON(pedido, "data_criacao")));
  c.Texto("PED_CLI", p.chave);
  c.Texto("CIF", "1");
  c.Texto("TAB_PRE", regiao);
  const std::string condicao = Maiusculo(pedido, "faturamento_direto_opcao");
  // A blank payment option is stored as it is. Any other value gets a prefix, for example "30/60"
  // becomes "Condição de Pagamento : 30/60".
  c.Texto("OBS", rtl::Trim(condicao).empty() ? condicao : "Condição de Pagamento : " + condicao);

  const JsonNode itens = Lista(pedido, "pedido_items");
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    const JsonNode item = itens[i];
    const std::string sku = Maiusculo(item, "produto_sku");
    std::string codigo, cor, tam;
    // The store sku is split into the ERP code, colour and size, and ConfereItem checks them
    // before the item row is added.
    integracao::SeparaCodigo(sku, codigo, cor, tam);
    ConfereItem(sku, codigo, cor, tam);
    LinhaCDS& l = p.itens.emplace_back();
    l.Texto("CODIGO", codigo);
    l.Texto("COR", cor);
    l.Texto("TAM", tam);
    l.Numero("QTDE", LeValorJSON(item, "quantidade"));
    const double preco = LeValorJSON(item, "valor_unitario");
    // The original price and the price are both the store's unit price, so the row carries no
    // discount.
    l.Numero("PRECO_ORIG", preco);
    l.Numero("PRECO", preco);
  }
  return p;
}

// The customer's name, main address and contacts; `primeiro`: its first address, if any.
void TQCommerce::LeCliente(const JsonNode& cli, const std::string& documento, PedidoMapeado& p,
                           JsonNode& primeiro) {
  // The CNPJ field holds whichever document Documento chose. A CNPJ customer takes its company and
  // trade names, and a CPF customer only its personal name.
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  if (!Maiusculo(cli, "cnpj").empty()) {
    c.Texto("NOME", Maiusculo(cli, "razao_social"));
    c.Texto("FANTASIA", Maiusculo(cli, "nome_fantasia"));
  } else {
    c.Texto("NOME", Maiusculo(cli, "nome"));
  }
  const JsonNode enderecos = Lista(cli, "enderecos");
  // primeiro is set only when the list is not empty. Otherwise it keeps its nil value, and
  // MapeiaPedido uses that to skip the delivery address.
  if (enderecos.Count() > 0) {
    primeiro = enderecos[0];
    c.Texto("ENDERECO", Maiusculo(primeiro, "logradouro"));
    c.Texto("BAIRRO", Maiusculo(primeiro, "bairro"));
    c.Texto("COMPLEMENTO", Maiusculo(primeiro, "complemento"));
    c.Texto("NUM_END", Maiusculo(primeiro, "numero"));
    const std::string cep = SemHifen(Maiusculo(primeiro, "cep"));
    c.Texto("CEP", cep);
    // Here the postal code is trimmed before it is queued for the CEP dataset.
    if (!rtl::Trim(cep).empty())
      p.ceps.push_back(
          {rtl::Trim(cep), Maiusculo(primeiro, "municipio"), Maiusculo(primeiro, "estado")});
  }
  c.Texto("EMAIL", LeCampoJSON(cli, "email"));
  c.Texto("TELEFONE", LeCampoJSON(cli, "telefone"));
  c.Texto("INSCRICAO", LeCampoJSON(cli, "inscricao_estadual"));
  const std::string nascimento = LeCampoJSON(cli, "data_nascimento");
  // The birth date is parsed only when present, so a customer without one gets no DT_NASC.
  if (!rtl::Trim(nascimento).empty()) c.Data("DT_NASC", integracao::DataISO(nascimento));
}

std::optional<JsonNode> TQCommerce::BuscaClienteAPI(const std::string& id) {
  // Each look-up opens its own session, so each order's customer costs one request.
  plataformas::SessaoRest sessao(Rest());
  const plataformas::Falha falha{.chave = id,
                                 .evento = "Busca Cliente",
                                 .log = "Não foi possível buscar o cliente " + id + " na API.",
                                 .descricao = "Nao foi possivel buscar o cliente na API.",
                                 .umaVez = true};
  // An empty optional means the request or its reply failed. The umaVez failure reports that once
  // while it stands, and MapeiaPedido then holds the order without a second report.
  return BuscaDoPedido(sessao, plataformas::Recurso("/clientes/{id}").Segmento("id", id), falha);
}

bool TQCommerce::BuscaClientes() {
  RegistraLog("Inicia busca de clientes novos na API", "I");
  const plataformas::Falha falha{.evento = "Busca Cliente",
                                 .log = "Não foi possível buscar os clientes da API.",
                                 .descricao = "Nao foi possivel buscar os clientes da API."};
  bool resposta = true;
  try {
    plataformas::SessaoRest sessao(Rest());
    // Only customers with status 0 are asked for.
    const auto resultado =
        Envia(sessao, net::HttpMethod::Get,
              plataformas::Recurso("/clientes").Consulta("status", "0"), nullptr, {200}, falha);
    // A refusal is reported and the customers come at the next pass; a failed exchange
    // ends the pass.
    resposta = resultado != Resultado::Excecao;
    if (resultado == Resultado::Aceito) {
      const auto itens = LeEmbedded(sessao, "Clientes");
      // The datasets are opened here only when the list is not nil and they are not already active
      // from the order import.
      if (itens && !itens->IsNil() && !FCDSClientes->Active()) AbreDatasetsPedidos();
      if (itens)
        for (std::size_t i = 0; i < itens->Count(); ++i) {
          const JsonNode cliente = (*itens)[i];
          const std::string documento = Documento(cliente);
          // A customer is skipped when it has no document, when the ERP already has an entity with
          // that CNPJ, or when an earlier row of this pass already appended it.
          if (documento.empty() || !ClienteNovo(documento) ||
              FCDSClientes->Locate("CNPJ", data::Value(documento)))
            continue;
          RegistraLog("Lendo cliente novo " + documento + " da API", "I");
          // A failure on one customer is logged as an event for its document, and the loop goes on
          // with the next customer.
          try {
            PedidoMapeado p;
            JsonNode primeiro;
            LeCliente(cliente, documento, p, primeiro);
            AnexaCliente(p);
          } catch (const std::exception& e) {
            RegistraEvento("Não foi possível ler o cliente " + documento + ". Exceção " + e.what(),
                           documento, Plataforma(), "Busca Cliente",
                           std::string("Nao foi possivel ler o cliente. Excecao: ") + e.what(),
                           false);
          }
        }
    }
  } catch (const std::exception& e) {
    // The access token travels in the request query, so it is masked before the exception text
    // reaches the event log.
    const std::string motivo = plataformas::Mascara(e.what(), FSenha);
    RegistraEvento(falha.log + " Exceção " + motivo, "", Plataforma(), falha.evento,
                   falha.descricao + " Excecao: " + motivo, false);
    resposta = false;
  }
  RegistraLog("Fim da busca de clientes novos da API", "I");
  return resposta;
}

// A customer alone, with its postal code: all of it or nothing.
void TQCommerce::AnexaCliente(const PedidoMapeado& p) {
  data::ClientDataSet& clientes = *FCDSClientes;
  p.cliente.Confere(clientes);
  // The new code is the row count plus one, for example 3 rows give "4". Confere runs before
  // Append, so a failed check adds no row.
  const std::string codCli = rtl::IntToStr(clientes.RecordCount() + 1);
  clientes.Append();
  try {
    clientes.FieldByName("CODCLI").SetAsString(codCli);
    p.cliente.Aplica(clientes);
    clientes.Post();
  } catch (...) {
    // Cancel drops the half-filled row so the dataset does not stay in insert state. The rethrow
    // lets BuscaClientes log the customer.
    clientes.Cancel();
    throw;
  }
  // Postal codes are added only after the customer is posted, and a code already in the dataset is
  // skipped.
  for (const plataformas::CepMapeado& cep : p.ceps) {
    if (FCDSCEPs->Locate("CEP", data::Value(cep.cep))) continue;
    FCDSCEPs->Append();
    FCDSCEPs->FieldByName("CEP").SetAsString(cep.cep);
    FCDSCEPs->FieldByName("CIDADE").SetAsString(cep.cidade);
    FCDSCEPs->FieldByName("UF").SetAsString(cep.uf);
    FCDSCEPs->Post();
  }
}

bool TQCommerce::ClienteNovo(const std::string& documento) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT DISTINCT 1 ");
  query->SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLIENTE ");
  query->SQL().Add("WHERE CLIENTE.CNPJ = :CNPJ");
  query->ParamByName("CNPJ").SetAsString(documento);
  query->Open();
  // Eof right after Open means no ENTIDADE row has this CNPJ, so the customer is new.
  return query->Eof();
}
