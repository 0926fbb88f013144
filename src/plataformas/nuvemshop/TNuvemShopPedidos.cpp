// One store order mapped for the client datasets: its customer (fetched from the store),
// the header with discount and freight, and its items by the store's variant id.
#include <stdexcept>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;

// An order is taken whole or not at all: without its customer, or with an item the ERP
// does not know, it is left for a later pass instead of going to another customer or
// going without the item.
PedidoMapeado TNuvemShop::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  const std::string id = LeCampoJSON(pedido, "id", true);
  p.chave = id;
  RegistraLog("Inicio da leitura do pedido " + id + " da API", "I");
  LeCliente(pedido, p);

  LinhaCDS& c = p.pedido;
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "created_at", true));
  c.Data("DTDIGITA", data);
  c.Data("DT_EMISSAO", data);
  c.Texto("PED_CLI", "EC_" + id);
  c.Texto("PGTO", "0");
  c.Numero("VLR_DESC", LeValorJSON(pedido, "discount"));
  const double frete = LeValorJSON(pedido, "shipping_cost_owner");
  c.Texto("CIF", frete == 0 ? "1" : "2");
  c.Numero("FRETE", frete);

  LeItens(pedido, p);
  RegistraLog("Fim da leitura do pedido " + id + " da API", "I");
  return p;
}

void TNuvemShop::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode doPedido = pedido["customer"];
  if (!doPedido.IsObject()) throw PedidoIgnorado("pedido sem cliente");
  const std::string idCliente = LeCampoJSON(doPedido, "id", true);
  const JsonNode cliente = BuscaClienteAPI(idCliente);
  // The look-up reported why, once while it stands; the order is held without a report and
  // comes again at the next pass.
  if (!cliente.IsObject())
    throw plataformas::PedidoReportado("cliente " + rtl::ValueExcerpt(idCliente) +
                                       " não lido da API");
  const std::string documento = integracao::SoNumeros(LeCampoJSON(cliente, "identification"));
  if (rtl::Trim(documento).empty())
    throw PedidoIgnorado("cliente " + rtl::ValueExcerpt(idCliente) + " sem CPF/CNPJ");
  const std::string nome = LeCampoJSON(cliente, "name", true);
  RegistraLog("Inicio da leitura do cliente " + nome + " CPF/CNPJ " + documento + " da API", "I");

  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  c.Texto("NOME", nome);
  c.Texto("EMAIL", LeCampoJSON(cliente, "email", true));
  const JsonNode enderecos = cliente["addresses"];
  if (!enderecos.IsArray() || enderecos.Count() == 0)
    throw std::runtime_error("cliente " + rtl::ValueExcerpt(idCliente) + " sem endereço");
  const JsonNode endereco = enderecos[0];
  if (endereco.IsObject()) {
    c.Texto("ENDERECO", LeCampoJSON(endereco, "address", true));
    c.Texto("NUM_END", LeCampoJSON(endereco, "number", true));
    c.Texto("COMPLEMENTO", LeCampoJSON(endereco, "locality", true));
    c.Texto("BAIRRO", LeCampoJSON(endereco, "province", true));
    c.Texto("CEP", integracao::SoNumeros(LeCampoJSON(endereco, "zipcode", true)));
    c.Texto("TELEFONE", LeCampoJSON(endereco, "phone", true));
    if (!rtl::Trim(c.TextoDe("CEP")).empty())
      p.ceps.push_back({c.TextoDe("CEP"), LeCampoJSON(endereco, "city", true), ""});
  }
  RegistraLog("Fim da leitura do cliente " + nome + " CPF/CNPJ " + documento + " da API", "I");
}

// The customer object; nil when the store refused or the exchange failed (reported).
JsonNode TNuvemShop::BuscaClienteAPI(const std::string& id) {
  RegistraLog("Inicio da busca dos dados do cliente ID " + id + " na API", "I");
  const Falha falha{.chave = id,
                    .evento = "Busca de Cliente",
                    .log = "Não foi possível buscar os dados do cliente ID " + id + ".",
                    .descricao = "Nao foi possivel buscar os dados do cliente na API.",
                    .umaVez = true};
  JsonNode cliente;
  if (Requisita(*sessao_, net::HttpMethod::Get, Caminho("/customers/{id}").Segmento("id", id),
                nullptr, {200}, falha)) {
    if (auto lido = LeResposta(*sessao_, plataformas::Forma::Objeto, falha)) cliente = *lido;
  }
  RegistraLog("Fim da busca dos dados do cliente ID " + id + " na API", "I");
  return cliente;
}

void TNuvemShop::LeItens(const JsonNode& pedido, PedidoMapeado& p) {
  const std::string id = LeCampoJSON(pedido, "id", true);
  RegistraLog("Inicio da leitura dos itens do pedido " + id + " da API", "I");
  const JsonNode produtos = pedido["products"];
  if (!produtos.IsArray()) throw std::runtime_error("pedido sem lista de produtos");
  for (std::size_t i = 0; i < produtos.Count(); ++i) {
    const JsonNode item = produtos[i];
    const std::string variante = rtl::Trim(LeCampoJSON(item, "variant_id", true));
    std::string codigo, cor, tam;
    if (!BuscaProdutoERP(variante, codigo, cor, tam)) {
      RegistraLog("Não foi possível encontrar o produto " + variante + " da API no ERP ", "E");
      throw PedidoIgnorado("produto " + rtl::ValueExcerpt(variante) +
                           " da API nao encontrado no ERP");
    }
    LinhaCDS& linha = p.itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantity"));
    const double preco = LeValorJSON(item, "price");
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
  RegistraLog("Fim da leitura dos itens do pedido " + id + " da API", "I");
}

// The item row that carries the store's variant id: its code, colour and size.
bool TNuvemShop::BuscaProdutoERP(const std::string& variante, std::string& codigo, std::string& cor,
                                 std::string& tam) {
  if (variante.empty()) return false;
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query, {"SELECT DISTINCT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM",
               "FROM " + DBLocal("PA_ITEN") + " PAITEN ", "WHERE PAITEN.ID_ECOM = :ID_ECOM",
               "ORDER BY PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM"});
  query->ParamByName("ID_ECOM").SetAsString(variante);
  query->Open();
  if (query->Eof()) return false;
  codigo = query->FieldByName("CODIGO").AsString();
  cor = query->FieldByName("COR").AsString();
  tam = query->FieldByName("TAM").AsString();
  return true;
}
