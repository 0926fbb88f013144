// One platform order mapped for the client datasets: customer, header with the payment
// terms of card instalments, and items by the platform product code, kits expanded into
// their components. An order whose items cannot all be placed is left whole for the next
// pass.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/bling/TBling.h"
#include "plataformas/kit/PrazosCartao.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::SessaoRest;

namespace {

const char* const kBuscaPedidos = "Busca de Pedidos";

std::string Texto(const JsonNode& no, std::string_view membro) {
  return LeCampoJSON(no, membro, true);
}

// Card payments get one term per instalment; any other payment (PIX among them) "0".
std::string Pagamento(const JsonNode& pedido) {
  const JsonNode parcelas = pedido["parcelas"];
  if (!parcelas.IsArray()) return "0";
  if (parcelas.Value().dump().find("Cartão de Crédito") == std::string::npos) return "0";
  return plataformas::PrazosCartao(static_cast<int>(parcelas.Count()));
}

}  // namespace

PedidoMapeado TBling::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  LeCliente(pedido, p);
  LinhaCDS& c = p.pedido;
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "data"));
  for (const char* coluna : {"DTDIGITA", "DT_EMISSAO", "ENTREGA"}) c.Data(coluna, data);
  c.Texto("PED_CLI", p.chave);
  c.Numero("FRETE", LeValorJSON(pedido, "valorfrete"));
  c.Texto("CIF", "1");
  c.Texto("OBS", Texto(pedido, "observacoes"));
  c.Numero("VLR_DESC", LeValorJSON(pedido, "desconto"));
  c.Texto("PGTO", Pagamento(pedido));
  LeItens(pedido, p.itens);
  return p;
}

// The customer by CNPJ, else CPF (digits). One without either keeps a row of its own: the
// order is never written to whichever customer came before it.
void TBling::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode cliente = pedido["cliente"];
  LinhaCDS& c = p.cliente;
  std::string documento = integracao::SoNumeros(LeCampoJSON(cliente, "cnpj"));
  if (rtl::Trim(documento).empty()) documento = integracao::SoNumeros(LeCampoJSON(cliente, "cpf"));
  c.Texto("CNPJ", documento);
  c.Texto("NOME", Texto(cliente, "nome"));
  c.Texto("FANTASIA", Texto(cliente, "nome"));
  c.Texto("EMAIL", LeCampoJSON(cliente, "email"));
  c.Texto("TELEFONE", LeCampoJSON(cliente, "fone"));
  c.Texto("FAX", LeCampoJSON(cliente, "celular"));
  const std::string endereco = Texto(cliente, "endereco");
  const std::string bairro = Texto(cliente, "bairro");
  const std::string numero = Texto(cliente, "numero");
  const std::string cep = integracao::SoNumeros(LeCampoJSON(cliente, "cep"));
  c.Texto("COMPLEMENTO", Texto(cliente, "complemento"));
  for (const char* sufixo : {"", "_ENT", "_COB"}) {
    const std::string s = sufixo;
    c.Texto(s.empty() ? "ENDERECO" : "END" + s, endereco);
    c.Texto("BAIRRO" + s, bairro);
    c.Texto(s.empty() ? "NUM_END" : "NUM" + s, numero);
    c.Texto("CEP" + s, cep);
  }
  if (!rtl::Trim(cep).empty())
    p.ceps.push_back({rtl::Trim(cep), Texto(cliente, "cidade"), Texto(cliente, "uf")});
}

void TBling::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = pedido["itens"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i]["item"];
    if (!item.IsObject()) continue;
    const std::string codigo = rtl::Trim(LeCampoJSON(item, "codigo"));
    if (codigo.empty()) {
      const std::string numero = LeCampoJSON(pedido, "numero");
      ItemNaoEncontrado(numero, "Item sem código no pedido " + numero + ".",
                        "Nao foi possivel integrar o produto na API. Retorno: " +
                            item.Value().dump());
    }
    const std::optional<JsonNode> produto = BuscaProdutoAPI(codigo);
    if (!produto)
      throw plataformas::PedidoReportado("produto " + rtl::ValueExcerpt(codigo) +
                                         " nao encontrado na API");
    if (!(*produto)["estrutura"].IsNil()) {
      LeKit(*produto, item, itens);
      continue;
    }
    std::string cod, tam, cor;
    if (!BuscaProdutoERP(codigo, cod, tam, cor))
      ItemNaoEncontrado(codigo, "Produto " + codigo + " não encontrado no ERP.",
                        "Nao foi possivel encontrar o produto na API.");
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", cod);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantidade"));
    const double preco = LeValorJSON(item, "valorunidade");
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
}

// One row per component: its quantity times the kit's, the kit's total shared equally
// among the components and divided by each one's quantity.
void TBling::LeKit(const JsonNode& produto, const JsonNode& item, std::vector<LinhaCDS>& itens) {
  const JsonNode estrutura = produto["estrutura"];
  const std::string kit = LeCampoJSON(produto, "codigo");
  if (!estrutura.IsArray() || estrutura.Count() == 0)
    throw rtl::Exception("kit " + rtl::ValueExcerpt(kit) + " sem componentes");
  const double quantidade = LeValorJSON(item, "quantidade");
  const double total = LeValorJSON(item, "valorunidade") * quantidade;
  const double componentes = static_cast<double>(estrutura.Count());
  for (std::size_t i = 0; i < estrutura.Count(); ++i) {
    const JsonNode componente = estrutura[i]["componente"];
    const std::string codigo = rtl::Trim(LeCampoJSON(componente, "codigo"));
    std::string cod, tam, cor;
    if (codigo.empty() || !BuscaProdutoERP(codigo, cod, tam, cor))
      ItemNaoEncontrado(codigo,
                        "Componente " + codigo + " do kit " + kit + " não encontrado no ERP.",
                        "Nao foi possivel encontrar o produto na API. Retorno: " +
                            FSessaoPedidos->Mascara(FSessaoPedidos->ConteudoRetorno()));
    const double qtde = LeValorJSON(componente, "quantidade") * quantidade;
    if (qtde <= 0)
      throw rtl::Exception("componente " + rtl::ValueExcerpt(codigo) + " do kit " +
                           rtl::ValueExcerpt(kit) + " sem quantidade");
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", cod);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", qtde);
    const double preco = total / componentes / qtde;
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
    linha.Texto("OBSERVACAO", kit);
  }
}

// An item the order cannot be placed with: reported once while it stays so, and the order
// held without a report of its own.
void TBling::ItemNaoEncontrado(const std::string& chave, const std::string& mensagem,
                               const std::string& descricao) {
  RegistraEventoUmaVez(mensagem, chave, Plataforma(), kBuscaPedidos, descricao);
  throw plataformas::PedidoReportado(mensagem);
}

// The platform's product of `codigo`; none (reported once) when the request failed, the
// platform answered "erros" or the reply names no product.
std::optional<JsonNode> TBling::BuscaProdutoAPI(const std::string& codigo) {
  const Falha falha{.chave = codigo,
                    .evento = kBuscaPedidos,
                    .log = "Não foi possível encontrar o produto " + codigo + " na API.",
                    .descricao = "Nao foi possivel encontrar o produto na API.",
                    .umaVez = true};
  SessaoRest& sessao = *FSessaoPedidos;
  if (Envia(sessao, net::HttpMethod::Get,
            plataformas::Recurso("/v2/produto/{codigo}/json").Segmento("codigo", codigo), nullptr,
            {200}, falha) != Resultado::Aceito)
    return std::nullopt;
  const JsonNode raiz = sessao.JsonRetorno();
  const JsonNode produto = raiz.Find("retorno.produtos[0].produto");
  if (!raiz["retorno"]["erros"].IsNil() || !produto.IsObject()) {
    FalhaRetorno(sessao, falha);
    return std::nullopt;
  }
  return produto;
}

bool TBling::BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& tam,
                             std::string& cor) {
  try {
    return ItemPorIdEcom(id, codigo, cor, tam);
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        id, Plataforma(), "Existe Produto",
        std::string("Nao foi possivel buscar no SQL o produto no ERP. Excecao: ") + e.what(), 1);
    throw;
  }
}
