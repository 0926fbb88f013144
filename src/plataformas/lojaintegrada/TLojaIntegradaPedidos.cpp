// One store order mapped for the client datasets: customer and delivery address, header
// with freight, payment and carrier, and items by the store id of their product.
#include <algorithm>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;

namespace {

// The first element of a member that is a non-empty array; nil otherwise.
JsonNode Primeiro(const JsonNode& pedido, std::string_view membro) {
  const JsonNode lista = pedido[membro];
  return lista.IsArray() && lista.Count() > 0 ? lista[0] : JsonNode();
}

// The part after the last "/" of a resource path ("/api/v1/produto/77" -> "77").
std::string UltimaParte(const std::string& caminho) {
  const std::size_t barra = caminho.rfind('/');
  return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// "30 60 90 120": one term of 30 days per instalment, each padded to three characters.
std::string Prazos(int parcelas) {
  // A store never sells in more; a wild number must not fill the memory.
  constexpr int kMaxParcelas = 99;
  std::string pgto;
  for (int k = 1; k <= std::min(parcelas, kMaxParcelas); ++k) {
    std::string prazo = rtl::IntToStr(k * 30);
    if (prazo.size() < 3) prazo.append(3 - prazo.size(), ' ');
    pgto += prazo;
  }
  return pgto;
}

}  // namespace

PedidoMapeado TLojaIntegrada::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  const std::string numero = LeCampoJSON(pedido, "numero", true);
  p.chave = numero;
  LeCliente(pedido, p);

  LinhaCDS& c = p.pedido;
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "data_criacao", true));
  for (const char* coluna : {"DTDIGITA", "DT_EMISSAO", "ENTREGA"}) c.Data(coluna, data);
  c.Texto("PED_CLI", "EC_" + numero);
  c.Numero("FRETE", 0);
  c.Texto("CIF", "1");
  c.Numero("VLR_DESC", LeValorJSON(pedido, "valor_desconto"));
  const JsonNode envio = Primeiro(pedido, "envios");
  if (!envio.IsNil()) c.Numero("FRETE", LeValorJSON(envio, "valor"));
  c.Texto("SIT_DUP", "");
  c.Texto("PGTO", "0");
  LePagamento(pedido, p);

  c.Texto("TAB_TRANS", "");
  if (!envio.IsNil()) {
    const std::string codigo = rtl::RightStr(LeCampoJSON(envio, "forma_envio.id", true), 4);
    if (ExisteTransportadora(codigo)) c.Texto("TAB_TRANS", codigo);
  }
  LeItens(pedido, p.itens);
  return p;
}

void TLojaIntegrada::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode cliente = pedido["cliente"];
  LinhaCDS& c = p.cliente;
  std::string documento = rtl::Trim(LeCampoJSON(cliente, "cnpj", true));
  if (documento.empty()) documento = LeCampoJSON(cliente, "cpf", true);
  c.Texto("CNPJ", documento);
  c.Texto("NOME",
          LeCampoJSON(cliente, rtl::Length(documento) == 11 ? "nome" : "razao_social", true));
  c.Texto("EMAIL", LeCampoJSON(cliente, "email"));
  c.Texto("TELEFONE", LeCampoJSON(cliente, "telefone_pricipal", true));
  c.Texto("FAX", LeCampoJSON(cliente, "telefone_celular", true));

  const JsonNode endereco = pedido["endereco_entrega"];
  c.Texto("ENDERECO", LeCampoJSON(endereco, "endereco", true));
  c.Texto("BAIRRO", LeCampoJSON(endereco, "bairro", true));
  c.Texto("COMPLEMENTO", LeCampoJSON(endereco, "complemento", true));
  c.Texto("NUM_END", LeCampoJSON(endereco, "numero", true));
  c.Texto("CEP", rtl::StringReplace(LeCampoJSON(endereco, "cep", true), "-", ""));
  c.Texto("HISTORICO", "");
  if (!rtl::Trim(c.TextoDe("CEP")).empty())
    p.ceps.push_back({c.TextoDe("CEP"), LeCampoJSON(endereco, "cidade", true),
                      LeCampoJSON(endereco, "estado", true)});
}

// Card payments take the terms of their instalments; bank slips and Mercado Pago one term.
// The customer's history and the order's situation come from the ERP's payment types.
void TLojaIntegrada::LePagamento(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode pagamento = Primeiro(pedido, "pagamentos");
  if (pagamento.IsNil()) return;
  const std::string tipo = rtl::Trim(LeCampoJSON(pagamento, "pagamento_tipo"));
  std::string moeda;
  if (tipo == "creditCard")
    moeda = "3";
  else if (tipo == "bankInvoice" || tipo == "MercadoPago")
    moeda = "2";
  else
    return;
  p.cliente.Texto("HISTORICO", HistoricoMoeda(moeda, ""));
  p.pedido.Texto("SIT_DUP", BuscaSituacaoMoeda(moeda, ""));
  if (moeda == "2") {
    p.pedido.Texto("PGTO", "1 ");
    return;
  }
  const std::string parcelas = LeCampoJSON(pagamento, "parcelamento.numero_parcelas", true);
  if (!rtl::Trim(parcelas).empty()) p.pedido.Texto("PGTO", Prazos(rtl::StrToIntDef(parcelas, 0)));
}

// An item whose product the ERP does not know keeps the whole order out: it is read again
// at the next pass, when the product may be linked.
void TLojaIntegrada::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = pedido["itens"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    const std::string id = UltimaParte(rtl::Trim(LeCampoJSON(item, "produto", true)));
    std::string codigo, tam, cor;
    if (!BuscaProdutoERP(id, codigo, tam, cor)) {
      // The order's one event says it; the line names the product.
      RegistraLog("Produto " + rtl::ValueExcerpt(id) + " da API não encontrado no ERP.", "E");
      throw PedidoIgnorado("produto " + rtl::ValueExcerpt(id) + " da API nao encontrado no ERP");
    }
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantidade"));
    const double preco = LeValorJSON(item, "preco_venda");
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
}

bool TLojaIntegrada::BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& tam,
                                     std::string& cor) {
  return ItemPorIdEcom(id, codigo, cor, tam, true);
}

