#pragma once
// The Bling connector: the platform's first deposit, its orders of the last days (pages of
// a hundred, kit products expanded into their components) with their customers into the
// ERP, and the stock of every changed item row the platform knows out as a small XML
// document. Events go to LOG_INTEGRACAO only; the API key travels in the query, masked.
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}

// The stock document of one product in one deposit: one line, values escaped.
std::string DocumentoEstoque(const std::string& codigo, const std::string& deposito,
                             double estoque);

class TBling : public plataformas::ConectorRest {
 public:
  TBling();
  ~TBling() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

  static constexpr int kPedidosPorPagina = 100;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool EnviaProdutos() override;

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

  // "dataEmissao[<last pass - 10 days> TO <today>]" and the status filter, when set.
  std::string Filtros() const;
  // The stock rows: one per item row of a selected deposit, the stock summed over them.
  void MontaSQLEstoque(db::TJovQuery& query, const std::string& colecaoPedido) const;
  // Stock, expedition less pending, by the parts VEN 20 names; never below 0.
  double Estoque(const data::DataSet& linha) const;

  std::string FDepositoSite;

 private:
  enum class Pagina { Cheia, Ultima, Falhou };

  plataformas::ConfiguracaoRest Rest() const;
  std::string BuscaDeposito(plataformas::SessaoRest& sessao);
  Pagina LePedidosPagina(plataformas::SessaoRest& sessao, int numero);
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);
  void LeKit(const integracao::JsonNode& produto, const integracao::JsonNode& item,
             std::vector<plataformas::LinhaCDS>& itens);
  [[noreturn]] void ItemNaoEncontrado(const std::string& chave, const std::string& mensagem,
                                      const std::string& descricao);
  std::optional<integracao::JsonNode> BuscaProdutoAPI(const std::string& codigo);
  bool BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& tam,
                       std::string& cor);
  bool EnviaEstoque();

  std::vector<plataformas::ItemLido> FPedidosLidos;
  // The session of the order mapping, for the product look-ups.
  std::unique_ptr<plataformas::SessaoRest> FSessaoPedidos;
};
